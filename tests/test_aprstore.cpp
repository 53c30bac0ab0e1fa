// The property store on a data module: entries, names and their defaults, the
// life cycle through the module's description and destruction, and its errors.

#include "test_storedlines_fixture.h"

#include "aprstore/StorageTargets.h"
#include "aprstore/aprstore.h"
#include "core/TextForm.h"
#include "forms/Application.h"
#include "ini/Registry.h"
#include "rtl/FileNames.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TLines = std::vector<std::string>;

// A module whose destroy handler is its own member: it runs the destroy events
// while it is still whole.
class TStoreModule : public TDataModule {
    PUBLISHED_CLASS(TStoreModule, TDataModule);

public:
    explicit TStoreModule(TComponent* owner) : TDataModule(owner) {}
    ~TStoreModule() override { DoDestroy(); }

    // Dereferences the counter without a check, so a module whose description names this handler
    // needs the pointer set before it is destroyed.
    void ModuleDestroy(TObject*) { ++*DestroyCalls; }
    // Keeps the sender of each event, so a test can count the events and see that they come from
    // the store.
    void StoreEvent(TObject* sender) { Events->push_back(sender); }

    TAutoPropertiesStore* Store() const
    {
        // The lookup goes by name alone; the cast holds because the descriptions here give this
        // name to nothing but a store.
        return static_cast<TAutoPropertiesStore*>(FindComponent("AutoPropertiesStore"));
    }
    TGadget* Gadget(const char* name) const { return static_cast<TGadget*>(FindComponent(name)); }

    // Outlive the module, so that the test can look after its destruction.
    int* DestroyCalls = nullptr;
    std::vector<TObject*>* Events = nullptr;
};

// The names published here are the ones that description lines such as OnDestroy = ModuleDestroy
// and OnBeforeSave = StoreEvent refer to.
const TClassInfo& TStoreModule::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TStoreModule>()
            .Method<&TStoreModule::ModuleDestroy>("ModuleDestroy")
            .Method<&TStoreModule::StoreEvent>("StoreEvent");
    });
    return info;
}

// The text of a module with two gadgets and a store. G2 has a text of its own from the start, so a
// test can tell a restored value from one left as designed. storeProps must be whole lines with
// their indent and line feed, while items goes between the angle brackets as it is.
std::string Description(const std::string& storeProps, const std::string& items)
{
    return "object StoreModule: TStoreModule\n"
           "  OnDestroy = ModuleDestroy\n"
           "  object G1: TGadget\n"
           "  end\n"
           "  object G2: TGadget\n"
           "    Text = 'design'\n"
           "  end\n"
           "  object AutoPropertiesStore: TAutoPropertiesStore\n" +
           storeProps + "    Items = <" + items + ">\n  end\nend\n";
}

// Covers a text, a flag and a list. The order of entries and names counts: the expected files
// below list the saved properties in this order.
const std::string TwoEntries =
    "\n      item\n        Component = G1\n        StoredProp.Strings = ('Text' 'Checked')\n      end"
    "\n      item\n        Component = G2\n        StoredProp.Strings = ('Text' 'Lines')\n      end";

// Gives each test an empty settings folder, an application and a place to collect reports and
// events. A typical test writes the INI file, loads a module, which restores from the file,
// changes gadgets, deletes the module, which saves, and then compares the file.
class StoreModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClasses<TGadget, TStoreModule>();
        // Answers each message box with OK at once and keeps its text, so an error report becomes
        // something to compare instead of a wait for a user.
        FApp.Seams().MessageBox = [this](const TMessageBoxRequest& r) {
            Reports.push_back(r.Text);
            return IDOK;
        };
        // The file a store uses when its description names none: the program's name plus .INI in
        // the settings folder.
        Ini = FFolder / (ExtractFileName(FApp.ExeName()) + ".INI");
    }

    // A module read from its description, so that the store's Loaded runs.
    TStoreModule* Load(const std::string& text)
    {
        auto* module = new TStoreModule(nullptr);
        // The pointers go in before the text is read, because reading already runs the restore and
        // its events.
        module->DestroyCalls = &DestroyCalls;
        module->Events = &Events;
        ReadRootText(text, module);
        // The caller owns the module. Deleting it is a step of the tests, since that is what sets
        // off the destroy events and the save of an active store.
        return module;
    }

    void PutIni(const std::string& text) { std::ofstream(Ini, std::ios::binary) << text; }

    // Before the application, so that the folder outlives it.
    TScopedConfigHome FConfigHome;
    // Taken from FConfigHome, so it has to be declared after it.
    fs::path FFolder{FConfigHome.Path()};
    TApplication FApp;
    fs::path Ini;
    TLines Reports;
    int DestroyCalls = 0;
    std::vector<TObject*> Events;
};

TEST_F(StoreModule, RestoresAtLoadAndSavesOnlyAtDestruction)
{
    // The file mixes a key in another letter case, apostrophes spelled as #39, a text split over
    // @Text1 and @Text2, an empty list line and a line for a component that does not exist. The
    // last one must be passed over without a report.
    PutIni("[TStoreModule]\ng1.Text=''C:\\Rock'#39'n'#39'Roll.m3u''\nG1.Checked=True\nG2.Text=@\n"
           "G2.@Text1=''" +
           std::string(64, 'a') +
           "' +'\nG2.@Text2=''b''\nG2.Lines.Strings(0)=\n"
           "Missing.Text=''x''\n[Other]\nkept=1\n");
    TStoreModule* module = Load(Description("    Active = True\n", TwoEntries));
    EXPECT_EQ(module->Gadget("G1")->Text(), "C:\\Rock'n'Roll.m3u");
    EXPECT_TRUE(module->Gadget("G1")->Checked());
    EXPECT_EQ(module->Gadget("G2")->Text(), std::string(64, 'a') + "b");
    // A restore does not count as a save, so the destruction below still has to write.
    EXPECT_FALSE(module->Store()->Saved());

    module->Gadget("G1")->SetChecked(false);
    module->Gadget("G2")->SetText(""); // an empty text is not part of the property text
    // One character more than a stored piece holds: the save splits it into 64 and 1, and the plus
    // sign after the first piece marks that more follows.
    module->Gadget("G2")->Lines()->SetStrings({std::string(65, 'L')});
    delete module;
    EXPECT_EQ(DestroyCalls, 1);
    // G1.Text now has the component's own spelling, the emptied G2.Text has lost all its lines,
    // and the line for the missing component is gone. The section of someone else stays as it was.
    EXPECT_EQ(Slurp(Ini), "[TStoreModule]\nG1.Text=''C:\\Rock'#39'n'#39'Roll.m3u''\nG1.Checked=False\n"
                          "G2.Lines.Strings(0)=\nG2.Lines.Strings(1)=''" +
                              std::string(64, 'L') +
                              "' +'\n"
                              "G2.Lines.Strings(2)=''L''\n[Other]\nkept=1\n");
    EXPECT_TRUE(Reports.empty());

    // The next load restores the long list item whole; the empty item line is dropped.
    module = Load(Description("    Active = True\n", TwoEntries));
    EXPECT_EQ(module->Gadget("G2")->Lines()->ToVector(), TLines{std::string(65, 'L')});
    // The file no longer has a G2.Text, so the text from the description stands.
    EXPECT_EQ(module->Gadget("G2")->Text(), "design");
    delete module;
}

TEST_F(StoreModule, InactiveStoreHooksButNeitherRestoresNorSaves)
{
    PutIni("[TStoreModule]\nG1.Text=''stored''\n");
    TStoreModule* module = Load(Description("    Active = False\n", TwoEntries));
    // The description gives G1 no text, so an empty one shows that the stored value was not
    // applied.
    EXPECT_EQ(module->Gadget("G1")->Text(), "");
    // The store has put its own handler in place of the module's. The count of 1 after the delete
    // shows that the replaced handler is kept and still runs, and runs once.
    EXPECT_EQ(module->OnDestroy(), TNotifyEvent::Make<&TAutoPropertiesStore::OwnerDestroy>(module->Store()));
    module->Gadget("G1")->SetText("changed");
    delete module;
    EXPECT_EQ(DestroyCalls, 1);
    EXPECT_EQ(Slurp(Ini), "[TStoreModule]\nG1.Text=''stored''\n");
}

TEST_F(StoreModule, EventsOrderAndNoEntries)
{
    PutIni("[TStoreModule]\nG1.Text=''stored''\n");
    const std::string events = "    Active = True\n    OnAfterRestore = StoreEvent\n    OnAfterSave = StoreEvent\n"
                               "    OnBeforeRestore = StoreEvent\n    OnBeforeSave = StoreEvent\n";
    // Without entries no line names a property to set; both events still run, and
    // nothing is saved.
    TStoreModule* module = Load(Description(events, ""));
    EXPECT_EQ(module->Gadget("G1")->Text(), "");
    EXPECT_EQ(Events.size(), 2u);
    // With the file out of the way, a save at destruction would show by bringing it back.
    fs::remove(Ini);
    delete module;
    EXPECT_FALSE(fs::exists(Ini));
    EXPECT_EQ(Events.size(), 2u);

    // With entries: before and after the restore, then before and after the save.
    std::vector<std::string> seen;
    PutIni("[TStoreModule]\nG1.Text=''stored''\n");
    Events.clear();
    module = Load(Description(events, TwoEntries));
    TAutoPropertiesStore* store = module->Store();
    // The store is the sender in every case, so it is the count that tells the steps apart: two
    // after the load, four after the save.
    EXPECT_EQ(Events, (std::vector<TObject*>{store, store}));
    module->Gadget("G1")->SetText("saved");
    store->Save();
    EXPECT_TRUE(store->Saved());
    EXPECT_EQ(Events.size(), 4u);
    delete module; // saved since the restore: no second save
    EXPECT_EQ(Events.size(), 4u);
}

TEST_F(StoreModule, AValueThatCannotBeReadCostsOnlyItsPropertyAndIsReportedWithItsPlace)
{
    // G2.Text lacks its closing quotes. Good lines stand before and after it, so the checks show
    // that reading goes on past the bad one.
    PutIni("; kept by hand\n[TStoreModule]\nG1.Text=''first''\nG2.Text=''broken\nG1.Checked=True\n"
           "G2.Lines.Strings(0)=''after''\n");
    TStoreModule* module = Load(Description("    Active = True\n", TwoEntries));
    EXPECT_EQ(module->Gadget("G1")->Text(), "first");
    EXPECT_TRUE(module->Gadget("G1")->Checked());
    EXPECT_EQ(module->Gadget("G2")->Lines()->ToVector(), TLines{"after"});
    EXPECT_EQ(module->Gadget("G2")->Text(), "design");
    EXPECT_EQ(Reports, TLines{Ini.string() + ", line 4, section [TStoreModule], key G2.Text: '=' expected."});
    // The error must not keep the store from hooking the module's destruction, or the values would
    // not be saved at the end.
    EXPECT_EQ(module->OnDestroy(), TNotifyEvent::Make<&TAutoPropertiesStore::OwnerDestroy>(module->Store()));
    delete module;
    EXPECT_EQ(DestroyCalls, 1);
    // The next save writes the property afresh, from its current value.
    EXPECT_EQ(Slurp(Ini), "; kept by hand\n[TStoreModule]\nG1.Text=''first''\nG1.Checked=True\n"
                          "G2.Text=''design''\nG2.Lines.Strings(0)=''after''\n");
}

TEST_F(StoreModule, LinesNamingTheStoreItselfOrAnEventChangeNothing)
{
    // These lines try to switch the store off, move its file, repoint an entry and hook events.
    // The ordinary G1.Text line at the end proves that the section was read at all; without it, a
    // store that restores nothing would pass most of the checks.
    PutIni("[TStoreModule]\nAutoPropertiesStore.Active=False\nAutoPropertiesStore.IniFileName=''elsewhere''\n"
           "AutoPropertiesStore.OnBeforeSave=StoreEvent\nAutoPropertiesStore.Items<item(0)>.Component=G2\n"
           "G1.OnDestroy=StoreEvent\nG1.Text=''stored''\n");
    TStoreModule* module = Load(Description("    Active = True\n", TwoEntries));
    EXPECT_EQ(module->Gadget("G1")->Text(), "stored");
    EXPECT_TRUE(module->Store()->Active());
    EXPECT_EQ(module->Store()->IniFileName(), ExtractFileName(FApp.ExeName()) + ".INI");
    EXPECT_EQ(module->Store()->Items()->Count(), 2);
    EXPECT_FALSE(module->Store()->OnBeforeSave().Assigned());
    EXPECT_TRUE(Reports.empty());
    delete module;
    EXPECT_EQ(DestroyCalls, 1);
    // The save at destruction has run by now, so an event hooked from the file would have left its
    // sender here.
    EXPECT_TRUE(Events.empty());
}

// The folder "missing" does not exist and the save does not create it, so the write fails. The
// error has to end as a message: an exception that leaves a destructor would normally terminate
// the program.
TEST_F(StoreModule, FailedSaveAtDestructionIsReportedAndTheKeptHandlerRuns)
{
    TStoreModule* module = Load(
        Description("    Active = True\n    IniFileName = '" + FFolder.string() + "/missing/x.INI'\n", TwoEntries));
    module->Gadget("G1")->SetText("lost");
    delete module;
    EXPECT_EQ(DestroyCalls, 1);
    EXPECT_EQ(Reports, TLines{"Unable to write to " + FFolder.string() + "/missing/x.INI."});
}

TEST_F(StoreModule, RegistryKeepsValuesAsSpelledBinaryDataGoesToItsFile)
{
    auto* module = new TStoreModule(nullptr);
    module->DestroyCalls = &DestroyCalls;
    auto* g1 = new TGadget(module);
    g1->SetName("G1");
    g1->SetText("abc");
    g1->Glyph()->SetData(std::string(40, '\x11'));
    auto* store = new TAutoPropertiesStore(module);
    store->SetUseRegistry(true);
    store->Items()->AddComponent(g1)->StoredProp()->SetStrings({"Text", "Glyph"});
    EXPECT_EQ(store->IniFileName(), "Software\\" + ExtractFileName(FApp.ExeName()));
    store->Save();
    // The registry holds the value as 'abc', where the INI file of the other tests has a second
    // pair of quotes around it. The line for the glyph carries no data, only the name under which
    // the binary file keeps it.
    EXPECT_EQ(ReadStoredLines(store->StorageNames()), (TLines{"G1.Text='abc'", "G1.Glyph.Data{}=G1.Glyph.Data"}));
    const std::string hive = Slurp(TRegistry::HiveFileName());
    EXPECT_NE(hive.find("\"G1.Text\"=\"'abc'\""), std::string::npos) << hive;
    // Forty bytes take more than one line, so the restore below also has to join lines.
    EXPECT_EQ(ReadBinaryLines(store->StorageNames(), "G1.Glyph.Data").size(), 2u);
    EXPECT_TRUE(fs::exists(FFolder / (ExtractFileName(FApp.ExeName()) + ".BIN")));

    // Both values are cleared first, so that what the checks find can only have come from storage.
    g1->SetText("");
    g1->Glyph()->SetData("");
    store->Restore();
    EXPECT_EQ(g1->Text(), "abc");
    EXPECT_EQ(g1->Glyph()->Data(), std::string(40, '\x11'));
    delete module; // created in code: never hooked, nothing saved
    EXPECT_EQ(DestroyCalls, 0);
}

TEST(StoreNames, DefaultsOutsideDesignMode)
{
    TApplication app;
    const std::string exe = ExtractFileName(app.ExeName());
    // The store created next is owned by this module and goes with it, so the test does not delete
    // it.
    TStoreModule module(nullptr);
    auto* store = new TAutoPropertiesStore(&module);
    EXPECT_EQ(store->IniFileName(), exe + ".INI");
    EXPECT_EQ(store->BinaryFileName(), exe + ".BIN");
    EXPECT_EQ(store->IniSection(), "TStoreModule");
    // The switch alone turns the default from a file name into a registry key.
    store->SetUseRegistry(true);
    EXPECT_EQ(store->IniFileName(), "Software\\" + exe);
    // Names set by hand replace the defaults, here with the registry still in use.
    store->SetIniFileName("mine.ini");
    store->SetIniSection("S");
    EXPECT_EQ(store->StorageNames().IniFileName, "mine.ini");
    EXPECT_EQ(store->StorageNames().IniSection, "S");

    TAutoPropertiesStore lone(nullptr);
    lone.SetName("Lone");
    // With no owner to name the section after, the store's own name serves; above, it was the
    // owner's class.
    EXPECT_EQ(lone.IniSection(), "Lone");
    lone.SetDesigning(true);
    // In design mode the defaults read as empty. The text written below accordingly lists neither
    // file names nor a section.
    EXPECT_EQ(lone.IniSection(), "");
    EXPECT_EQ(lone.IniFileName(), "");
    EXPECT_EQ(lone.BinaryFileName(), "");
    EXPECT_EQ(WriteComponentText(&lone),
              "object Lone: TAutoPropertiesStore\r\n  Active = False\r\n  Items = <>\r\nend\r\n");
}

TEST(StoreEntries, ComponentIsFormAndStoredPropRules)
{
    TStoreModule module(nullptr);
    module.SetName("M");
    auto* g1 = new TGadget(&module);
    g1->SetName("G1");
    auto* g2 = new TGadget(&module);
    g2->SetName("G2");
    auto& store = *new TAutoPropertiesStore(&module);
    TAutoObjectStore* entry = store.Items()->AddComponent(g1);
    EXPECT_EQ(entry->Store(), &store);
    EXPECT_FALSE(entry->IsForm());
    entry->StoredProp()->SetStrings({"Text"});
    entry->SetComponent(g1); // the same one: the names stay
    EXPECT_EQ(entry->StoredProp()->Count(), 1);
    entry->SetComponent(g2); // another one starts with no names
    EXPECT_EQ(entry->StoredProp()->Count(), 0);
    entry->SetIsForm(true); // ignored outside loading
    EXPECT_FALSE(entry->IsForm());
    EXPECT_EQ(entry->Component(), g2);
    // Naming the module that owns the store is what turns IsForm on; setting the flag directly had
    // no effect above.
    entry->SetComponent(&module);
    EXPECT_TRUE(entry->IsForm());
    entry->SetComponent(g1); // IsForm stays as it was
    EXPECT_TRUE(entry->IsForm());

    // Assigning the entries copies component and names, not IsForm.
    auto& other = *new TAutoPropertiesStore(&module);
    TAutoObjectStore* source = other.Items()->AddComponent(g2);
    source->StoredProp()->SetStrings({"Lines", "Mode"});
    // The store still holds its entry for g1 with IsForm on. A count of 1 shows that assigning
    // replaces the entries instead of adding to them, and the cleared flag shows that nothing of
    // the old entry is carried over.
    store.SetItems(other.Items());
    ASSERT_EQ(store.Items()->Count(), 1);
    EXPECT_EQ(store.Items()->Items(0)->Component(), g2);
    EXPECT_EQ(store.Items()->Items(0)->StoredProp()->ToVector(), (TLines{"Lines", "Mode"}));
    EXPECT_FALSE(store.Items()->Items(0)->IsForm());
}

TEST(StoreEntries, LoadingKeepsNamesAndIsFormNamesTheOwner)
{
    RegisterClasses<TStoreModule, TGadget>();
    TStoreModule module(nullptr);
    // The store stands before G1 in the text, so its entry names a component that does not exist
    // yet. When the reference is filled in later, the names already read must survive, although
    // setting another component outside loading clears them.
    ReadRootText("object M: TStoreModule\n  object AutoPropertiesStore: TAutoPropertiesStore\n    Items = <\n"
                 "      item\n        Component = G1\n        StoredProp.Strings = ('Text')\n      end\n"
                 "      item\n        IsForm = True\n        StoredProp.Strings = ('Tag')\n      end>\n  end\n"
                 "  object G1: TGadget\n  end\nend\n",
                 &module);
    TAutoObjectsStore* items = module.Store()->Items();
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Items(0)->Component(), module.FindComponent("G1"));
    EXPECT_EQ(items->Items(0)->StoredProp()->ToVector(), TLines{"Text"});
    // The second entry names no component; IsForm = True alone leads it to the module.
    EXPECT_EQ(items->Items(1)->Component(), &module);
    EXPECT_TRUE(items->Items(1)->IsForm());
    EXPECT_EQ(items->Items(1)->StoredProp()->ToVector(), TLines{"Tag"});
}

TEST(StoreEntries, RemovedComponentLosesEveryEntry)
{
    TStoreModule module(nullptr);
    auto* g1 = new TGadget(&module);
    auto* g2 = new TGadget(&module);
    auto& store = *new TAutoPropertiesStore(&module);
    TAutoObjectsStore* items = store.Items();
    items->AddComponent(g1);
    items->AddComponent(g2);
    // A second entry for g1, with another between the two, so that a removal that stops at the
    // first match or skips one would show.
    items->AddComponent(g1);
    EXPECT_EQ(items->IndexOfComponent(g1), 0);
    EXPECT_EQ(items->IndexOfComponent(&store), -1);
    // The store has no entry for itself, so this must leave the list alone.
    items->RemoveComponent(&store);
    EXPECT_EQ(items->Count(), 3);
    // Deleting the component is enough: its entries go without a call to RemoveComponent, or they
    // would be left pointing at a destroyed object.
    delete g1;
    ASSERT_EQ(items->Count(), 1);
    EXPECT_EQ(items->Items(0)->Component(), g2);
    items->RemoveComponent(g2);
    EXPECT_EQ(items->Count(), 0);
}

// Points the store at another binary data file when the restore begins.
struct TBinaryFileSwitch {
    TAutoPropertiesStore* Store;
    void BeforeRestore(TObject*) { Store->SetBinaryFileName("other.BIN"); }
};

TEST_F(StoreModule, BinaryDataIsReadFromTheFileNamedWhenComponentsAreChanged)
{
    auto* module = new TStoreModule(nullptr);
    auto* g1 = new TGadget(module);
    g1->SetName("G1");
    g1->Glyph()->SetData(std::string(40, '\x22'));
    auto* store = new TAutoPropertiesStore(module);
    store->Items()->AddComponent(g1)->StoredProp()->SetStrings({"Glyph"});
    store->SetBinaryFileName("other.BIN");
    store->Save();

    // The data now lies in other.BIN while the store names the default file again. The restore can
    // find it only if it looks at the name after the OnBeforeRestore event has run.
    store->SetBinaryFileName("");
    // The event refers to this object by address, so it has to outlive the restore.
    TBinaryFileSwitch change{store};
    store->SetOnBeforeRestore(TNotifyEvent::Make<&TBinaryFileSwitch::BeforeRestore>(&change));
    g1->Glyph()->SetData("");
    store->Restore();
    EXPECT_EQ(g1->Glyph()->Data(), std::string(40, '\x22'));
    delete module;
}

// A module that leaves its destroy events to the framework.
class TPlainModule : public TDataModule {
    PUBLISHED_CLASS(TPlainModule, TDataModule);

public:
    using TDataModule::TDataModule;
};

// Publishes nothing of its own. What the test below needs is the class name, which becomes the
// section name in the file.
const TClassInfo& TPlainModule::StaticClass()
{
    static const TClassInfo info = BuildClass([] {
        return TClassBuilder<TPlainModule>();
    });
    return info;
}

// All three ways must write the section of the derived class, so the save has to learn the class
// while the object is still whole. Once a base destructor runs, virtual calls no longer reach the
// derived class.
TEST_F(StoreModule, DerivedModuleSavesUnderItsOwnClassWhenDeletedAnyWay)
{
    RegisterClasses<TPlainModule>();
    const std::string text = "object M: TPlainModule\n  object G1: TGadget\n  end\n"
                             "  object AutoPropertiesStore: TAutoPropertiesStore\n    Active = True\n    Items = <\n"
                             "      item\n        Component = G1\n        StoredProp.Strings = ('Text')\n      end>\n"
                             "  end\nend\n";
    for (const char* how : {"itself", "through a base pointer", "by its owner"}) {
        SCOPED_TRACE(how);
        // Each round must write the file itself; one left by the round before would hide a save
        // that did not happen.
        fs::remove(Ini);
        auto* owner = new TComponent(nullptr);
        // The std::string makes this compare the text, not two pointers.
        auto* module = new TPlainModule(how == std::string("by its owner") ? owner : nullptr);
        ReadRootText(text, module);
        static_cast<TGadget*>(module->FindComponent("G1"))->SetText("kept");
        if (how == std::string("itself"))
            delete module;
        else if (how == std::string("through a base pointer"))
            delete static_cast<TComponent*>(module);
        // In the last round this is what deletes the module; in the first two the owner is empty.
        delete owner;
        EXPECT_EQ(Slurp(Ini), "[TPlainModule]\nG1.Text=''kept''\n");
    }
}

TEST(StoreWithoutOwner, RestoresNothingSavesNothing)
{
    const TScopedConfigHome configHome;
    TAutoPropertiesStore store(nullptr);
    store.SetName("Lone");
    // Written under the store's own names, so Restore would find the lines. The first one names
    // the store itself, which still must not become active.
    WriteStoredLines(store.StorageNames(), {"Lone.Active=True", "X.Text='x'"});
    store.Restore();
    EXPECT_FALSE(store.Active());
    // Gives the store an entry, so that an empty list is not the reason why nothing is saved.
    store.Items()->AddComponent(nullptr);
    store.Save();
    EXPECT_FALSE(store.Saved());
}

// A writer killed at any moment of its save (here the module's destruction, the
// only close a data module has) leaves the old or the new file whole; the temporary
// file it leaves is gone after the next save that completes.
TEST_F(StoreModule, AWriterKilledDuringACloseLeavesAWholeFileAndNoTemporaryAfterTheNext)
{
    // One full cycle: the load restores what the file holds, 400 long items of one letter replace
    // G2's list, and the delete saves them. The bulk gives the write some length for a kill to
    // fall into.
    auto saveVersion = [this](char mark) {
        TStoreModule* module = Load(Description("    Active = True\n", TwoEntries));
        TLines lines;
        for (int i = 0; i < 400; ++i)
            lines.push_back(std::string(200, mark) + std::to_string(i));
        module->Gadget("G2")->Lines()->SetStrings(lines);
        delete module;
    };
    PutIni("[Other]\nkept=1\n");
    // The two contents serve as references: whatever happens later, the file must equal one of
    // them byte for byte.
    saveVersion('b');
    const std::string b = Slurp(Ini);
    saveVersion('a');
    const std::string a = Slurp(Ini);
    // The letters alone make 400 * 200 = 80000 bytes, so this fails if the list did not reach the
    // file.
    ASSERT_GT(a.size(), 80000u);
    auto temporaries = [this] {
        int count = 0;
        // Counts everything in the folder but the INI file. None of the stored properties holds
        // binary data, so no .BIN file is expected among them.
        for (const auto& entry : fs::directory_iterator(FFolder))
            count += entry.path().filename() != Ini.filename();
        return count;
    };
    // The fixed seed repeats the same series of delays in each run, though where a kill lands
    // still depends on the machine.
    std::mt19937 random(20261220);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const pid_t writer = fork();
        if (writer == 0) {
            // The loop has no exit, so the child cannot run on into the parent's checks; it writes
            // the two versions in turn until it is killed.
            for (int i = 0;; ++i)
                saveVersion(i % 2 ? 'a' : 'b');
        }
        // Anything up to 30 ms, so that over the rounds the kills fall at different moments of the
        // load and the save.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
        kill(writer, SIGKILL);
        int status = 0;
        // Besides collecting the child, this makes sure that it has stopped writing before the
        // file is read.
        waitpid(writer, &status, 0);
        const std::string now = Slurp(Ini);
        EXPECT_TRUE(now == a || now == b) << now.size() << " bytes";
        EXPECT_LE(temporaries(), 1) << "each write sweeps the temporary files left before it";
    }
    // A save that nobody interrupts, made by the parent: it has to clear away what the last killed
    // writer may have left.
    saveVersion('a');
    EXPECT_EQ(Slurp(Ini), a);
    EXPECT_EQ(temporaries(), 0);
}

} // namespace
