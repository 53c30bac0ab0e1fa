#include "support/MainWindowDescription.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sstream>

std::string MainWindowDescriptionWithoutStore()
{
    QFile file(":/TagRead.form");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::istringstream in(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::string text;
    bool skipping = false;
    for (std::string line; std::getline(in, line);) {
        const std::string bare = line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1);
        if (bare.rfind("  object AutoPropertiesStore", 0) == 0)
            skipping = true;
        if (!skipping)
            text += line + "\n";
        if (skipping && bare == "  end")
            skipping = false;
    }
    return text;
}
