// The build's form packer: writes the program's form descriptions as compiled-in
// data, each as its text and as the reader's parsed layout of it, so that a form
// made at every start is not parsed again each time. A description that does not
// parse stops the build with the reader's message.
//
//   pendrel_formpack OUTPUT NAME FILE [NAME FILE]...
#include "core/TextForm.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Bytes(const std::string& data)
{
    std::string out;
    out.reserve(data.size() * 5);
    char hex[8];
    for (const char c : data) {
        std::snprintf(hex, sizeof hex, "0x%02x,", static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s OUTPUT NAME FILE [NAME FILE]...\n", argv[0]);
        return 2;
    }
    std::string arrays;
    std::string entries;
    for (int i = 2, n = 0; i < argc; i += 2, ++n) {
        std::ifstream in(argv[i + 1], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i + 1]);
            return 1;
        }
        std::string parsed;
        try {
            parsed = ParseDescription(text.str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i + 1], e.what());
            return 1;
        }
        const std::string index = std::to_string(n);
        arrays += "const unsigned char FormData" + index + "[] = {" + Bytes(text.str()) + "};\n";
        arrays += "const unsigned char FormParsed" + index + "[] = {" + Bytes(parsed) + "};\n";
        entries += std::string("    {\"") + argv[i] + "\", FormData" + index + ", sizeof FormData" + index +
                   ", FormParsed" + index + ", sizeof FormParsed" + index + "},\n";
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << arrays << "const TFormTextEntry FormTextTable[] = {\n" << entries << "};\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
