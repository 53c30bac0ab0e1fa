// The property store on forms (offscreen): the hooked close query and destroy
// events, the handlers kept and given back, failed saves, and the main window
// remembering its five fields between two runs.

#include "aprstore/aprstore.h"
#include "core/ClassBuilder.h"
#include "core/TextForm.h"
#include "forms/Application.h"
#include "forms/ButtonControls.h"
#include "forms/Forms.h"
#include "forms/TextControls.h"
#include "ini/IniFiles.h"
#include "rtl/FileNames.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TLines = std::vector<std::string>;

// The tests build a form from a text description that holds an edit, a check box and one or more
// stores, change the fields, then close or delete the form and compare the settings file with the
// expected text. A value travels from the file into the controls while the description is read,
// and back into the file at an accepted close or, failing that, at destruction. The fixture
// supplies a temporary settings folder, catches message boxes and keeps the event counters, which
// the form reaches through pointers. Those pointers must be set before an event can fire.
class TStoreForm : public TForm {
    PUBLISHED_CLASS(TStoreForm, TForm);

public:
    explicit TStoreForm(TComponent* owner) : TForm(owner) {}

    void Asked(TObject*, bool& canClose)
    {
        ++*Asks;
        canClose = AllowClose;
    }
    void Destroyed(TObject*) { ++*Destroys; }

    // The lookup goes by the name given in the description and the cast is unchecked, so the names
    // and classes in FormText must stay in step with these accessors.
    TEdit* Edit() const { return static_cast<TEdit*>(FindComponent("Edit1")); }
    TCheckBox* Check() const { return static_cast<TCheckBox*>(FindComponent("Check1")); }
    TAutoPropertiesStore* Store() const
    {
        return static_cast<TAutoPropertiesStore*>(FindComponent("AutoPropertiesStore"));
    }

    bool AllowClose = true;
    // The counters live outside the form because OnDestroy fires during the delete, and the tests
    // read the count after the form is gone.
    int* Asks = nullptr;
    int* Destroys = nullptr;
};

const TClassInfo& TStoreForm::StaticClass()
{
    // Built once, on the first call. The two method names registered here are the ones the
    // description writes after OnCloseQuery and OnDestroy.
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TStoreForm>().Method<&TStoreForm::Asked>("Asked").Method<&TStoreForm::Destroyed>(
            "Destroyed");
    });
    return info;
}

// The storeProps text is pasted in just before the Items line, so each property in it must end
// with its own line break.
std::string FormText(const std::string& storeProps)
{
    // The text 'design' and the checked box are the values a test sees when nothing was restored;
    // stored values are chosen to differ from them where restoring is checked.
    return "object StoreForm: TStoreForm\n"
           "  OnCloseQuery = Asked\n"
           "  OnDestroy = Destroyed\n"
           "  object Edit1: TEdit\n"
           "    Text = 'design'\n"
           "  end\n"
           "  object Check1: TCheckBox\n"
           "    State = cbChecked\n"
           "  end\n"
           "  object AutoPropertiesStore: TAutoPropertiesStore\n" +
           storeProps +
           "    Items = <\n"
           "      item\n        Component = Edit1\n        StoredProp.Strings = ('Text')\n      end\n"
           "      item\n        Component = Check1\n        StoredProp.Strings = ('Checked')\n      end>\n"
           "  end\n"
           "end\n";
}

class StoreOnForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClasses<TStoreForm>();
        // Each message is recorded and answered with OK, so a failed save neither waits for a user
        // nor goes unnoticed.
        App.Seams().MessageBox = [this](const TMessageBoxRequest& r) {
            Reports.push_back(r.Text);
            return IDOK;
        };
        // The extension is appended to the whole program file name: a program named prog would use
        // prog.INI.
        Ini = Folder / (ExtractFileName(App.ExeName()) + ".INI");
    }

    // The counters are attached before the description is read, since reading it connects the
    // handlers that use them. The tests delete the form themselves, so that they can check what
    // its destruction wrote.
    TStoreForm* Load(const std::string& storeProps)
    {
        auto* form = new TStoreForm(&App);
        form->Asks = &Asks;
        form->Destroys = &Destroys;
        form->ReadDescription(FormText(storeProps));
        return form;
    }

    // Before the application, so that the folder outlives it.
    TScopedConfigHome ConfigHome;
    // Initialised from ConfigHome, so it has to stay declared after it.
    fs::path Folder{ConfigHome.Path()};
    TApplication App;
    fs::path Ini;
    TLines Reports;
    int Asks = 0;
    int Destroys = 0;
};

TEST_F(StoreOnForm, RefusedCloseWritesNothingAcceptedCloseSavesOnce)
{
    TStoreForm* form = Load("    Active = True\n");
    TAutoPropertiesStore* store = form->Store();
    // The store has put its own handlers in place of the described ones. That Asks and Destroys
    // still count shows that it passes the events on.
    EXPECT_EQ(form->OnCloseQuery(), TCloseQueryEvent::Make<&TAutoPropertiesStore::OwnerCloseQuery>(store));
    EXPECT_EQ(form->OnDestroy(), TNotifyEvent::Make<&TAutoPropertiesStore::OwnerDestroy>(store));

    // Both fields move away from their design values, so the saved text can only come from these
    // changes.
    form->Edit()->SetText("typed");
    form->Check()->SetChecked(false);
    // The form's own handler refuses, and the store must respect that answer: the question is
    // counted but no file appears.
    form->AllowClose = false;
    form->Close();
    EXPECT_EQ(Asks, 1);
    EXPECT_FALSE(fs::exists(Ini));

    form->AllowClose = true;
    form->Close();
    EXPECT_EQ(Asks, 2);
    EXPECT_TRUE(store->Saved());
    // Strings are stored between doubled apostrophes, booleans as a bare word.
    EXPECT_EQ(Slurp(Ini), "[TStoreForm]\nEdit1.Text=''typed''\nCheck1.Checked=False\n");

    // With the file gone, a second save during destruction would show itself by creating it again.
    fs::remove(Ini);
    delete form; // saved at the close: the destruction does not save again
    EXPECT_EQ(Destroys, 1);
    EXPECT_FALSE(fs::exists(Ini));
    EXPECT_TRUE(Reports.empty());

    // This form is never closed, so its destruction does the saving, and the design values land in
    // the file.
    form = Load("    Active = True\n");
    EXPECT_EQ(form->Edit()->Text(), "design"); // nothing stored
    delete form;
    EXPECT_EQ(Slurp(Ini), "[TStoreForm]\nEdit1.Text=''design''\nCheck1.Checked=True\n");
}

TEST_F(StoreOnForm, RestoredBeforeTheFormIsUsedSavedAtDestructionWithoutClose)
{
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Load reads it. The key is spelled edit1 on purpose: it must still find Edit1, and the later
    // save must leave one line for it, not two.
    std::ofstream(Ini) << "[TStoreForm]\nedit1.Text=''stored''\nCheck1.Checked=False\n";
    TStoreForm* form = Load("    Active = True\n");
    EXPECT_EQ(form->Edit()->Text(), "stored");
    EXPECT_FALSE(form->Check()->Checked());
    form->Edit()->SetText("at destruction");
    delete form;
    // Deleting a form does not ask the close question, so the save seen below came from the
    // destroy event alone.
    EXPECT_EQ(Asks, 0);
    EXPECT_EQ(Destroys, 1);
    EXPECT_EQ(Slurp(Ini), "[TStoreForm]\nEdit1.Text=''at destruction''\nCheck1.Checked=False\n");
}

TEST_F(StoreOnForm, InactiveStoreKeepsTheDesignValues)
{
    std::ofstream(Ini) << "[TStoreForm]\nEdit1.Text=''stored''\n";
    TStoreForm* form = Load("    Active = False\n");
    EXPECT_EQ(form->Edit()->Text(), "design");
    // An inactive store still hooks the events. It passes them on, as both counters show, but
    // neither restores nor saves.
    EXPECT_EQ(form->OnCloseQuery(), TCloseQueryEvent::Make<&TAutoPropertiesStore::OwnerCloseQuery>(form->Store()));
    form->Edit()->SetText("changed");
    form->Close();
    delete form;
    EXPECT_EQ(Asks, 1);
    EXPECT_EQ(Destroys, 1);
    EXPECT_EQ(Slurp(Ini), "[TStoreForm]\nEdit1.Text=''stored''\n");
}

TEST_F(StoreOnForm, FailedSaveIsReportedAtCloseAndAgainAtDestruction)
{
    // The folder "missing" is never created, so the store cannot write its file there.
    const std::string missing = (Folder / "missing" / "x.INI").string();
    TStoreForm* form = Load("    Active = True\n    IniFileName = '" + missing + "'\n");
    form->Close();
    EXPECT_FALSE(form->Visible()); // the close went on
    // Saved stays false after the failure, so destruction tries once more, which gives the second
    // identical report.
    EXPECT_FALSE(form->Store()->Saved());
    delete form;
    EXPECT_EQ(Destroys, 1);
    EXPECT_EQ(Reports, (TLines{"Unable to write to " + missing + ".", "Unable to write to " + missing + "."}));
}

TEST_F(StoreOnForm, RemovedControlAndGivenBackHandlers)
{
    TStoreForm* form = Load("    Active = True\n");
    // Deleting a control takes its item out of the store: of two items one remains, and the save
    // writes only Edit1.
    delete form->Check();
    TAutoPropertiesStore* store = form->Store();
    EXPECT_EQ(store->Items()->Count(), 1);
    store->Save();
    EXPECT_EQ(Slurp(Ini), "[TStoreForm]\nEdit1.Text=''design''\n");

    // Removing the store puts the form's own handlers back, and they must still work when the form
    // is deleted.
    delete store;
    EXPECT_EQ(form->OnCloseQuery(), TCloseQueryEvent::Make<&TStoreForm::Asked>(form));
    EXPECT_EQ(form->OnDestroy(), TNotifyEvent::Make<&TStoreForm::Destroyed>(form));
    delete form;
    EXPECT_EQ(Destroys, 1);
}

// Stores S0, S1, ... each saving Edit1 to a section of its own name.
std::string FormWithStores(int count)
{
    std::string text = "object StoreForm: TStoreForm\n  OnCloseQuery = Asked\n  OnDestroy = Destroyed\n"
                       "  object Edit1: TEdit\n    Text = 'design'\n  end\n";
    for (int i = 0; i < count; ++i)
        text += "  object S" + std::to_string(i) + ": TAutoPropertiesStore\n    Active = True\n    IniSection = 'S" +
                std::to_string(i) +
                "'\n    Items = <\n      item\n        Component = Edit1\n        StoredProp.Strings = ('Text')\n"
                "      end>\n  end\n";
    return text + "end\n";
}

TEST_F(StoreOnForm, StoresRemovedInAnyOrderLeaveTheFormsHandlersAndTheOtherStoresWorking)
{
    // Two stores give 2 orders with 2 removal counts, three give 6 orders with 3, so 22 forms are
    // built in all.
    for (int count : {2, 3}) {
        std::vector<int> order(static_cast<std::size_t>(count));
        // The order starts ascending because next_permutation visits all orders only from the
        // sorted one.
        for (int i = 0; i < count; ++i)
            order[static_cast<std::size_t>(i)] = i;
        do {
            for (int removed = 1; removed <= count; ++removed) {
                std::string trace = std::to_string(count) + " stores, removed:";
                for (int k = 0; k < removed; ++k)
                    trace += " S" + std::to_string(order[static_cast<std::size_t>(k)]);
                SCOPED_TRACE(trace);
                // File and counters start afresh for each case, or the sections of the last case
                // would be counted again.
                fs::remove(Ini);
                Asks = Destroys = 0;
                auto* form = new TStoreForm(&App);
                form->Asks = &Asks;
                form->Destroys = &Destroys;
                form->ReadDescription(FormWithStores(count));
                // A store made in code never hooked: its going changes nothing.
                const TCloseQueryEvent hooked = form->OnCloseQuery();
                delete new TAutoPropertiesStore(form);
                EXPECT_EQ(form->OnCloseQuery(), hooked);

                std::vector<bool> kept(static_cast<std::size_t>(count), true);
                for (int k = 0; k < removed; ++k) {
                    // With order 2, 0, 1 and two removals, S2 and S0 go and only S1 stays kept, so
                    // the file should hold the single section S1.
                    const int i = order[static_cast<std::size_t>(k)];
                    delete form->FindComponent("S" + std::to_string(i));
                    kept[static_cast<std::size_t>(i)] = false;
                }
                if (removed == count) {
                    EXPECT_EQ(form->OnCloseQuery(), TCloseQueryEvent::Make<&TStoreForm::Asked>(form));
                    EXPECT_EQ(form->OnDestroy(), TNotifyEvent::Make<&TStoreForm::Destroyed>(form));
                }
                form->Edit()->SetText("closed");
                form->Close();
                EXPECT_EQ(Asks, 1);
                // Changed after the close: if destruction saved again, this text would replace
                // 'closed' in the file.
                form->Edit()->SetText("destroyed");
                delete form;
                EXPECT_EQ(Destroys, 1);
                // Each store left saved once, at the close, and only its own section.
                TLines expected;
                for (int i = 0; i < count; ++i)
                    if (kept[static_cast<std::size_t>(i)])
                        expected.push_back("S" + std::to_string(i));
                const TIniFile ini(Ini.string());
                TLines sections = ini.ReadSections();
                // Sorted because expected is built in ascending order. With all stores removed no
                // file is written and both lists are empty.
                std::sort(sections.begin(), sections.end());
                EXPECT_EQ(sections, expected);
                // The file holds doubled apostrophes; ReadString takes off the outer pair, so one
                // pair is left to compare.
                for (const std::string& section : sections)
                    EXPECT_EQ(ini.ReadString(section, "Edit1.Text", ""), "'closed'") << section;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
    EXPECT_TRUE(Reports.empty());
}

} // namespace
