// F5 and F6 where the X server cannot see them: on a Wayland session tovu
// takes them from the desktop portal's global shortcuts, and where there are
// none a finished save stands for F5. The session is told to tovu the way a
// Wayland desktop tells it (WAYLAND_DISPLAY), on a private Xvfb, with a portal
// of the test's own on a private bus.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <thread>

#include "tests/e2e/fake_shortcut_portal.h"
#include "tests/e2e/picture_checks.h"
#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"
#include "tests/support/editor_saves.h"
#include "tests/support/private_session_bus.h"

namespace tovu::test {
namespace {

const char* const kLoaded = "Load Shader.";
const char* const kReloadOnSave = "Wayland session: reload on save, F5 only while tovu's window has the focus";
// Longer than the save watch's settle time, by a margin for a loaded machine.
constexpr auto kQuiet = 800ms;

using Environment = std::vector<std::pair<std::string, std::string>>;

// The user's runtime directory, where the instances of tovu agree on which
// of them has the shortcuts: one per test, each test being a process.
const std::string& runtimeDirectory() {
    static TemporaryDirectory directory;
    return directory.path();
}

Environment waylandSession(const std::string& busAddress) {
    return {{"WAYLAND_DISPLAY", "wayland-tovu-test"},
            {"DBUS_SESSION_BUS_ADDRESS", busAddress},
            {"XDG_RUNTIME_DIR", runtimeDirectory()}};
}

// The colour comes from an include in a folder of its own.
std::string includingShaders(const std::string& comment = "") {
    return "#include \"lib/colour.fxh\"\n"
           "sampler2D scene : register(s0);\n"
           "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return COLOUR; }\n"
           "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv); }\n" +
           std::string(kPlainTextureShader) + comment;
}
std::string colourDefinition(double r, double g, double b) {
    return "#define COLOUR float4(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) +
           ", 1.0)\n";
}
bool showsColour(const Screenshot& shot, double r, double g, double b) {
    Rgb expected{toByte(r), toByte(g), toByte(b)};
    return showsEverywhere(shot, [&](int, int) { return expected; });
}

bool standardErrorHas(TovuSession& tovu, const std::string& text) {
    return tovu.process().standardError().find(text) != std::string::npos;
}

bool waitForStandardError(TovuSession& tovu, const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!standardErrorHas(tovu, text)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

int loads(TovuSession& tovu) { return countLines(tovu.console(), kLoaded); }

// The count of loads once tovu has had time for one more.
int loadsAfterQuiet(TovuSession& tovu) {
    std::this_thread::sleep_for(kQuiet);
    return loads(tovu);
}

TEST(WaylandKeys, EachWayEditorsSaveIsOneReloadOfTheFinishedFiles) {
    PrivateSessionBus bus;
    TovuSession tovu("", false, waylandSession(bus.address()));
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("saves");
    ASSERT_TRUE(waitForStandardError(tovu, std::string(kReloadOnSave) + "; F6 only there too "
                                                                        "(no desktop portal on the session bus)"))
        << tovu.report("saves");
    ASSERT_TRUE(tovu.waitForConsole([](const std::string& t) { return t.find("Error : ") != std::string::npos; }))
        << tovu.report("saves");

    auto errors = [&] { return countLinesStartingWith(tovu.console(), "Error : "); };
    std::string lib = tovu.directory().pathOf("lib");
    ASSERT_EQ(mkdir(lib.c_str(), 0755), 0);
    writeInPieces(tovu.directory().pathOf("notes.txt"), "not a shader\n");
    std::this_thread::sleep_for(kQuiet);
    EXPECT_EQ(errors(), 1) << "a file no compile read\n" << tovu.report("saves");

    // main.fx was missing: its folder is watched, so its creation loads it;
    // its include is missing in turn, and is looked for where it would be.
    tovu.directory().writeFile("main.fx", includingShaders());
    ASSERT_TRUE(tovu.waitForConsole([](const std::string& text) {
        return countLinesStartingWith(text, "Error : ") == 2;
    })) << tovu.report("saves");
    writeInPieces(lib + "/colour.fxh", colourDefinition(0.2, 0.6, 0.8));
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("saves-created");
    EXPECT_EQ(errors(), 2);

    // Each save is one load of the finished files, and ends on them; only a
    // save that closes the file halfway may be caught there first (a load
    // that fails), when tovu looks between its steps.
    int expected = 1;
    auto loadsOnce = [&](const EditorSave& editor, const std::string& report) {
        int errorsBefore = errors();
        ++expected;
        EXPECT_TRUE(tovu.waitForConsoleLines(kLoaded, expected)) << tovu.report(report);
        EXPECT_EQ(loadsAfterQuiet(tovu), expected) << tovu.report(report);
        EXPECT_LE(errors() - errorsBefore, editor.closesBeforeItIsDone ? 1 : 0)
            << "a reload read a file before its save was finished:\n"
            << tovu.report(report);
        EXPECT_EQ(splitLines(tovu.console()).back(), kLoaded) << tovu.report(report);
    };
    for (const EditorSave& editor : editorSaves()) {
        SCOPED_TRACE(editor.name);
        editor.save(tovu.directory().pathOf("main.fx"), includingShaders("// " + std::string(editor.name) + "\n"));
        loadsOnce(editor, "saves-main");

        double red = 0.1 * (expected + 1);
        editor.save(lib + "/colour.fxh", colourDefinition(red, 0.5, 0.25));
        loadsOnce(editor, "saves-include");
        // Loaded whole: the picture is the colour of the finished file.
        EXPECT_TRUE(tovu.waitForPicture([&](const Screenshot& s) { return showsColour(s, red, 0.5, 0.25); }))
            << tovu.report("saves-include");
    }
}

// The first part of a save that closes the file halfway loads at once (a
// file that does not compile, here), as any finished close does; the rest,
// written once that load is seen, loads once more, and the picture ends on
// the finished file.
TEST(WaylandKeys, ASaveCaughtHalfwayEndsOnTheFinishedFile) {
    PrivateSessionBus bus;
    TovuSession tovu(flatShaders(0.2, 0.4, 0.6), false, waylandSession(bus.address()));
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("halfway");
    ASSERT_TRUE(waitForStandardError(tovu, kReloadOnSave)) << tovu.report("halfway");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("halfway");

    std::string finished = flatShaders(0.8, 0.6, 0.2);
    std::string path = tovu.directory().pathOf("main.fx");
    writeInPieces(path, finished.substr(0, finished.size() / 2));
    ASSERT_TRUE(tovu.waitForConsole([](const std::string& text) { return text.find("Error : ") != std::string::npos; }))
        << "the first part was not loaded at once\n"
        << tovu.report("halfway-first");
    writeInPieces(path, finished.substr(finished.size() / 2), true);
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 2)) << tovu.report("halfway-rest");
    EXPECT_TRUE(tovu.waitForPicture([](const Screenshot& s) { return showsColour(s, 0.8, 0.6, 0.2); }))
        << tovu.report("halfway-rest");
    EXPECT_EQ(loadsAfterQuiet(tovu), 2) << tovu.report("halfway-rest");
    EXPECT_EQ(countLinesStartingWith(tovu.console(), "Error : "), 1) << tovu.report("halfway-rest");
}

// The ways a desktop gives no shortcuts; each leaves F5 to saves, and says why.
struct NoShortcuts {
    const char* name;
    bool bus;
    bool portal;
    FakeShortcutPortal::Answer answer;
    const char* reason;
};

const NoShortcuts kNoShortcuts[] = {
    {"NoSessionBus", false, false, {}, "(no session bus: "},
    {"NoPortal", true, false, {}, "(no desktop portal on the session bus)"},
    {"NoShortcutsInterface", true, true, FakeShortcutPortal::Answer::noShortcutsInterface,
     "(the desktop portal offers no global shortcuts)"},
    {"SessionRefused", true, true, FakeShortcutPortal::Answer::refuseSession,
     "(the desktop refused a shortcuts session)"},
    {"BindingRefused", true, true, FakeShortcutPortal::Answer::refuseBinding, "(the binding of F5 and F6 was refused)"},
    // Bound is what the desktop lists, not what tovu asked for.
    {"F5NotListed", true, true, FakeShortcutPortal::Answer::bindAllButTheFirst,
     "(the desktop bound no shortcut for F5)"},
};

struct WithoutShortcuts : ::testing::TestWithParam<NoShortcuts> {};

TEST_P(WithoutShortcuts, ASaveIsOneReload) {
    const NoShortcuts& desktop = GetParam();
    std::unique_ptr<PrivateSessionBus> bus;
    std::unique_ptr<FakeShortcutPortal> portal;
    std::string address = "unix:path=/nonexistent/tovu-test-bus";
    if (desktop.bus) {
        bus = std::make_unique<PrivateSessionBus>();
        address = bus->address();
    }
    if (desktop.portal) portal = std::make_unique<FakeShortcutPortal>(address, desktop.answer);
    TovuSession tovu(flatShaders(0.2, 0.6, 0.8), false, waylandSession(address));
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("no-shortcuts");
    std::string line = std::string(kReloadOnSave) + "; F6 only there too " + desktop.reason;
    auto told = [&] { return standardErrorHas(tovu, line); };
    ASSERT_TRUE(portal ? portal->serveUntil(told, kPatience) : waitForStandardError(tovu, line))
        << tovu.report("no-shortcuts");
    if (desktop.answer == FakeShortcutPortal::Answer::refuseBinding) {
        EXPECT_NE(portal->call("BindShortcuts"), nullptr);
    }
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("no-shortcuts");

    writeInPieces(tovu.directory().pathOf("main.fx"), gradientShaders());
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 2)) << tovu.report("no-shortcuts-saved");
    EXPECT_EQ(loadsAfterQuiet(tovu), 2);
    EXPECT_EQ(occurrences(tovu.process().standardError(), "Wayland session:"), 1) << tovu.report("no-shortcuts");
}

INSTANTIATE_TEST_SUITE_P(Desktop, WithoutShortcuts, ::testing::ValuesIn(kNoShortcuts),
                         [](const auto& info) { return std::string(info.param.name); });

// A desktop that binds the shortcuts at once, as one does whose user agreed
// before.
struct Portal : ::testing::Test {
    PrivateSessionBus bus;
    FakeShortcutPortal portal{bus.address(), FakeShortcutPortal::Answer::bind};
    std::unique_ptr<TovuSession> tovu;

    void SetUp() override {
        tovu = std::make_unique<TovuSession>(flatShaders(0.2, 0.6, 0.8), false, waylandSession(bus.address()));
        ASSERT_TRUE(tovu->waitForWindow()) << tovu->report("portal");
        auto bound = [&] { return standardErrorHas(*tovu, "Wayland session: F5 and F6 are the desktop's"); };
        ASSERT_TRUE(portal.serveUntil(bound, kPatience)) << tovu->report("portal");
        ASSERT_TRUE(tovu->waitForConsoleLines(kLoaded, 1)) << tovu->report("portal");
        tovu->desktop().focusOwnWindow();
    }

    // Serves the portal while waiting, as the bus would.
    bool waitForLoads(int count) {
        return portal.serveUntil([&] { return loads(*tovu) >= count; }, kPatience);
    }
    int loadsAfterQuiet() {
        portal.serveUntil([] { return false; }, kQuiet);
        return loads(*tovu);
    }
};

bool isPathElement(const std::string& token) {
    return !token.empty() &&
           token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
               std::string::npos;
}

TEST_F(Portal, TovuAsksForASessionAndBindsF5AndF6ToItsWindow) {
    const FakeShortcutPortal::Call* create = portal.call("CreateSession");
    const FakeShortcutPortal::Call* bind = portal.call("BindShortcuts");
    ASSERT_NE(create, nullptr);
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(portal.calls().size(), 2u);
    EXPECT_TRUE(isPathElement(create->options.at("handle_token")));
    // The name the desktop keeps the shortcuts under: the program's, the
    // same in every run.
    EXPECT_EQ(create->options.at("session_handle_token"), "tovu");
    // Both calls list the shortcuts: portals bind from either.
    ASSERT_EQ(create->shortcuts.size(), bind->shortcuts.size());
    for (size_t i = 0; i < bind->shortcuts.size(); ++i) {
        EXPECT_EQ(create->shortcuts[i].id, bind->shortcuts[i].id);
        EXPECT_EQ(create->shortcuts[i].properties, bind->shortcuts[i].properties);
    }
    EXPECT_TRUE(isPathElement(bind->options.at("handle_token")));
    EXPECT_NE(bind->options.at("handle_token"), create->options.at("handle_token"));

    EXPECT_EQ(bind->session, portal.session());
    char window[32];
    std::snprintf(window, sizeof window, "x11:%lx", tovu->window());
    EXPECT_EQ(bind->parentWindow, window);
    ASSERT_EQ(bind->shortcuts.size(), 2u);
    const char* triggers[] = {"F5", "F6"};
    for (size_t i = 0; i < 2; ++i) {
        std::map<std::string, std::string> properties = bind->shortcuts[i].properties;
        EXPECT_EQ(properties["preferred_trigger"], triggers[i]);
        EXPECT_NE(properties["description"].find(triggers[i]), std::string::npos) << properties["description"];
    }
    EXPECT_NE(bind->shortcuts[0].id, bind->shortcuts[1].id);
    // The line tells the triggers as the desktop describes them.
    EXPECT_TRUE(standardErrorHas(*tovu,
                                 "Wayland session: F5 and F6 are the desktop's global shortcuts "
                                 "(F5: Press F5, F6: Press F6)\n"))
        << tovu->process().standardError();
}

TEST_F(Portal, AnActivationWhileAnotherWindowHasTheFocusIsOneReload) {
    // Bound, F5 is the shortcut's: a save alone does not reload.
    tovu->directory().writeFile("main.fx", gradientShaders());
    EXPECT_EQ(loadsAfterQuiet(), 1);

    std::string reload = portal.call("BindShortcuts")->shortcuts[0].id;
    portal.signal("Activated", reload);
    portal.signal("Deactivated", reload);
    ASSERT_TRUE(waitForLoads(2)) << tovu->report("activated");
    EXPECT_TRUE(tovu->waitForPicture([](const Screenshot& s) { return showsEverywhere(s, gradientPixel); }))
        << tovu->report("activated");
    EXPECT_EQ(loadsAfterQuiet(), 2) << tovu->report("activated");
}

TEST_F(Portal, TheOtherShortcutIsF6) {
    tovu->directory().writeFile("main.fx", noiseShaders());
    const std::vector<FakeShortcutPortal::Shortcut>& shortcuts = portal.call("BindShortcuts")->shortcuts;
    portal.signal("Activated", shortcuts[0].id);
    portal.signal("Deactivated", shortcuts[0].id);
    ASSERT_TRUE(waitForLoads(2)) << tovu->report("f6");
    auto blocky = [](const Screenshot& s) { return isBlockyNoise(s, kNoiseTexelWidth, kNoiseTexelHeight); };
    auto smooth = [](const Screenshot& s) { return isSmoothNoise(s, kNoiseTexelWidth); };
    ASSERT_TRUE(tovu->waitForPicture(blocky)) << tovu->report("f6");

    portal.signal("Activated", shortcuts[1].id);
    portal.signal("Deactivated", shortcuts[1].id);
    portal.serveUntil([] { return false; }, 100ms);
    EXPECT_TRUE(tovu->waitForPicture(smooth)) << "filtering switched on\n" << tovu->report("f6");
    EXPECT_EQ(loads(*tovu), 2) << "F6 is not F5";
}

// Held from Activated to Deactivated, the shortcut is one press; the next
// activation is the next.
TEST_F(Portal, AHeldShortcutIsOneReloadUntilDeactivated) {
    std::string reload = portal.call("BindShortcuts")->shortcuts[0].id;
    portal.signal("Activated", reload);
    ASSERT_TRUE(waitForLoads(2)) << tovu->report("held");
    portal.serveUntil([] { return false; }, 1s);
    EXPECT_EQ(loads(*tovu), 2) << "held, it reloaded again\n" << tovu->report("held");
    portal.signal("Deactivated", reload);
    EXPECT_EQ(loadsAfterQuiet(), 2) << tovu->report("held-released");
    portal.signal("Activated", reload);
    portal.signal("Deactivated", reload);
    ASSERT_TRUE(waitForLoads(3)) << tovu->report("pressed-again");
    EXPECT_EQ(loadsAfterQuiet(), 3) << tovu->report("pressed-again");
}

TEST_F(Portal, ABusThatGoesAwayReleasesAHeldF5AndLeavesItToSaves) {
    portal.signal("Activated", portal.call("BindShortcuts")->shortcuts[0].id);
    ASSERT_TRUE(waitForLoads(2)) << tovu->report("bus-lost");
    bus.stop();
    ASSERT_TRUE(waitForStandardError(*tovu, std::string(kReloadOnSave) + "; F6 only there too "
                                                                         "(the session bus went away)"))
        << tovu->report("bus-lost");
    std::this_thread::sleep_for(300ms);
    int atLoss = loads(*tovu);
    EXPECT_EQ(tovu::test::loadsAfterQuiet(*tovu), atLoss) << tovu->report("bus-lost");

    // A save is a press of F5 only if the key was released with the bus:
    // left down, it would hide every press after it.
    writeInPieces(tovu->directory().pathOf("main.fx"), gradientShaders());
    ASSERT_TRUE(tovu->waitForConsoleLines(kLoaded, atLoss + 1)) << tovu->report("bus-lost-saved");
    EXPECT_EQ(tovu::test::loadsAfterQuiet(*tovu), atLoss + 1);
}

// The user changes the keys in the desktop's settings (ShortcutsChanged):
// each change is one line, and saves reload while F5 has no named key.
TEST_F(Portal, KeysChangedInTheDesktopsSettingsAreFollowed) {
    const std::vector<FakeShortcutPortal::Shortcut>& asked = portal.call("BindShortcuts")->shortcuts;
    const std::string reload = asked[0].id;
    const std::string filter = asked[1].id;
    struct Change {
        std::vector<std::pair<std::string, std::string>> triggers;
        std::string line;
        bool savesReload;
    };
    const std::string shortcuts = "Wayland session: F5 and F6 are the desktop's global shortcuts ";
    const Change changes[] = {
        {{{reload, "Ctrl+R"}, {filter, "Press F6"}}, shortcuts + "(F5: Ctrl+R, F6: Press F6)\n", false},
        {{{reload, ""}, {filter, "Press F6"}},
         shortcuts + "(F5: a key the desktop did not name, F6: Press F6); a save reloads too",
         true},
        {{{filter, "Press F6"}},
         std::string(kReloadOnSave) + "; F6 only there too (the desktop no longer lists a "
                                      "shortcut for F5)\n",
         true},
        {{{reload, "Press F5"}, {filter, "Press F6"}}, shortcuts + "(F5: Press F5, F6: Press F6)\n", false},
    };
    int expected = 1;
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(changes[i].line);
        portal.changeShortcuts(changes[i].triggers);
        ASSERT_TRUE(portal.serveUntil(
            [&] { return occurrences(tovu->process().standardError(), changes[i].line) == (i == 3 ? 2 : 1); },
            kPatience))
            << tovu->report("changed");
        writeInPieces(tovu->directory().pathOf("main.fx"), flatShaders(0.1 * i, 0.6, 0.8));
        if (changes[i].savesReload) ++expected;
        EXPECT_EQ(loadsAfterQuiet(), expected) << tovu->report("changed");
    }
    portal.signal("Activated", reload);
    portal.signal("Deactivated", reload);
    ASSERT_TRUE(waitForLoads(expected + 1)) << tovu->report("changed");
    EXPECT_EQ(occurrences(tovu->process().standardError(), "Wayland session:"), 5) << tovu->report("changed");
}

// The ways a desktop answers with the shortcuts bound: each activation of F5
// is one reload. Where the answer does not say how F5 is triggered, the
// desktop may have bound a key that never reaches tovu, so saves reload too,
// and a save followed at once by F5 is still one reload.
struct BoundAnswer {
    const char* name;
    FakeShortcutPortal::Answer answer;
    const char* line;
    size_t calls;  // CreateSession, and BindShortcuts unless the session came bound
    bool savesReload;
};

const BoundAnswer kBoundAnswers[] = {
    {"AtBinding", FakeShortcutPortal::Answer::bind,
     "Wayland session: F5 and F6 are the desktop's global shortcuts (F5: Press F5, F6: Press F6)\n", 2, false},
    // No BindShortcuts, which the KDE portal of Plasma 5.27 answers by
    // opening the system settings.
    {"AtSession", FakeShortcutPortal::Answer::bindAtSession,
     "Wayland session: F5 and F6 are the desktop's global shortcuts (F5: Press F5, F6: Press F6)\n", 1, false},
    {"WithoutTriggers", FakeShortcutPortal::Answer::bindWithoutTriggers,
     "Wayland session: F5 and F6 are the desktop's global shortcuts (F5: a key the desktop did not name, F6: a key "
     "the desktop did not name); a save reloads too, since the desktop did not say which key F5 is\n",
     2, true},
};

struct BoundShortcuts : ::testing::TestWithParam<BoundAnswer> {};

TEST_P(BoundShortcuts, F5IsOneReloadAndASaveOnlyWhereTheKeyIsNotNamed) {
    const BoundAnswer& desktop = GetParam();
    PrivateSessionBus bus;
    FakeShortcutPortal portal(bus.address(), desktop.answer);
    TovuSession tovu(flatShaders(0.2, 0.6, 0.8), false, waylandSession(bus.address()));
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("bound");
    ASSERT_TRUE(portal.serveUntil([&] { return standardErrorHas(tovu, desktop.line); }, kPatience))
        << tovu.report("bound");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("bound");
    EXPECT_EQ(portal.calls().size(), desktop.calls);
    auto loadsAfterQuiet = [&] {
        portal.serveUntil([] { return false; }, kQuiet);
        return loads(tovu);
    };

    const std::string reload = portal.calls().back().shortcuts.at(0).id;
    portal.signal("Activated", reload);
    portal.signal("Deactivated", reload);
    ASSERT_TRUE(portal.serveUntil([&] { return loads(tovu) >= 2; }, kPatience)) << tovu.report("bound-f5");
    EXPECT_EQ(loadsAfterQuiet(), 2) << tovu.report("bound-f5");

    writeInPieces(tovu.directory().pathOf("main.fx"), gradientShaders());
    EXPECT_EQ(loadsAfterQuiet(), desktop.savesReload ? 3 : 2) << tovu.report("bound-save");

    // Saved, then F5 pressed before the save has settled: the reload of F5
    // read the finished file.
    int before = loads(tovu);
    writeInPieces(tovu.directory().pathOf("main.fx"), flatShaders(0.2, 0.6, 0.8));
    portal.signal("Activated", reload);
    portal.signal("Deactivated", reload);
    ASSERT_TRUE(portal.serveUntil([&] { return loads(tovu) > before; }, kPatience)) << tovu.report("bound-both");
    EXPECT_EQ(loadsAfterQuiet(), before + 1) << "a save and F5 at once\n" << tovu.report("bound-both");
    EXPECT_EQ(occurrences(tovu.process().standardError(), "Wayland session:"), 1) << tovu.report("bound");
}

INSTANTIATE_TEST_SUITE_P(Desktop, BoundShortcuts, ::testing::ValuesIn(kBoundAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys taken away by the desktop: the portal ends (no word comes from it
// then, only the bus's NameOwnerChanged), or it closes the session first.
// Either way a held F5 is released, saves reload, and once a portal is on
// the bus again tovu asks it and F5 is the shortcut's again.
struct LostPortal {
    const char* name;
    bool closesSession;
    const char* reason;
};

const LostPortal kLostPortals[] = {
    {"PortalEnds", false, "(the desktop portal went away)"},
    {"SessionClosed", true, "(the desktop closed the shortcuts session)"},
};

struct LosingThePortal : ::testing::TestWithParam<LostPortal> {};

TEST_P(LosingThePortal, ReleasesF5LeavesItToSavesAndTakesThePortalAgain) {
    const LostPortal& loss = GetParam();
    const std::string bound = "Wayland session: F5 and F6 are the desktop's global shortcuts";
    PrivateSessionBus bus;
    auto portal = std::make_unique<FakeShortcutPortal>(bus.address(), FakeShortcutPortal::Answer::bind);
    TovuSession tovu(flatShaders(0.2, 0.6, 0.8), false, waylandSession(bus.address()));
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("lost");
    ASSERT_TRUE(portal->serveUntil([&] { return standardErrorHas(tovu, bound); }, kPatience)) << tovu.report("lost");
    std::string reload = portal->call("BindShortcuts")->shortcuts[0].id;
    portal->signal("Activated", reload);
    ASSERT_TRUE(portal->serveUntil([&] { return loads(tovu) >= 2; }, kPatience)) << tovu.report("lost");

    if (loss.closesSession) portal->closeSession();
    auto told = [&] {
        return standardErrorHas(tovu, std::string(kReloadOnSave) + "; F6 only there too " + loss.reason);
    };
    if (loss.closesSession) {
        ASSERT_TRUE(portal->serveUntil(told, kPatience)) << tovu.report("lost");
    }
    portal.reset();
    auto lostAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitForStandardError(tovu, std::string(kReloadOnSave) + "; F6 only there too ("))
        << tovu.report("lost");
    if (!loss.closesSession) {
        EXPECT_LT(std::chrono::steady_clock::now() - lostAt, 1s) << tovu.report("lost");
        EXPECT_TRUE(told()) << tovu.report("lost");
    }
    // A save is a press of F5 only if the key was released: left down, it
    // would hide every press after it.
    writeInPieces(tovu.directory().pathOf("main.fx"), gradientShaders());
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 3)) << tovu.report("lost-saved");
    EXPECT_EQ(loadsAfterQuiet(tovu), 3) << tovu.report("lost-saved");

    FakeShortcutPortal again(bus.address(), FakeShortcutPortal::Answer::bind);
    ASSERT_TRUE(again.serveUntil([&] { return occurrences(tovu.process().standardError(), bound) == 2; }, kPatience))
        << tovu.report("returned");
    again.signal("Activated", reload);
    again.signal("Deactivated", reload);
    ASSERT_TRUE(again.serveUntil([&] { return loads(tovu) >= 4; }, kPatience)) << tovu.report("returned");
    writeInPieces(tovu.directory().pathOf("main.fx"), flatShaders(0.2, 0.6, 0.8));
    again.serveUntil([] { return false; }, kQuiet);
    EXPECT_EQ(loads(tovu), 4) << "bound again, a save does not reload\n" << tovu.report("returned");
    EXPECT_EQ(occurrences(tovu.process().standardError(), "Wayland session:"), 3) << tovu.report("returned");
}

INSTANTIATE_TEST_SUITE_P(Desktop, LosingThePortal, ::testing::ValuesIn(kLostPortals),
                         [](const auto& info) { return std::string(info.param.name); });

// What the portal was asked, for a failure message.
std::string callsOf(const FakeShortcutPortal& portal) {
    std::string text = "portal calls:\n";
    for (const FakeShortcutPortal::Call& call : portal.calls())
        text += call.member + " from " + call.sender + " " + call.session + "\n";
    return text + "signals to " + portal.session() + "\n";
}

// The desktop keeps one binding for the program's name: of two instances at
// once, the first has F5 and F6 and the second reloads on save, saying so,
// until the first ends, which closes its session; then the second asks.
TEST(TwoInstances, TheSecondReloadsOnSaveUntilTheFirstEndsThenTakesTheShortcuts) {
    const std::string bound = "Wayland session: F5 and F6 are the desktop's global shortcuts";
    PrivateSessionBus bus;
    FakeShortcutPortal portal(bus.address(), FakeShortcutPortal::Answer::bind);
    TovuSession first(flatShaders(0.2, 0.6, 0.8), false, waylandSession(bus.address()));
    ASSERT_TRUE(first.waitForWindow()) << first.report("first");
    ASSERT_TRUE(portal.serveUntil([&] { return standardErrorHas(first, bound); }, kPatience)) << first.report("first");
    std::string firstSession = portal.session();

    TovuSession second(flatShaders(0.2, 0.6, 0.8), false, waylandSession(bus.address()));
    const std::string waits = std::string(kReloadOnSave) +
                              "; F6 only there too (another tovu asks the desktop for F5 and F6; "
                              "this one asks when that one ends)";
    ASSERT_TRUE(portal.serveUntil([&] { return standardErrorHas(second, waits); }, kPatience))
        << second.report("second");
    ASSERT_TRUE(second.waitForConsoleLines(kLoaded, 1)) << second.report("second");
    writeInPieces(second.directory().pathOf("main.fx"), gradientShaders());
    ASSERT_TRUE(portal.serveUntil([&] { return loads(second) >= 2; }, kPatience)) << second.report("second-saved");
    // Past the save's settle time: an F5 right after a save's reload would
    // be the same reload.
    EXPECT_EQ(loadsAfterQuiet(second), 2) << second.report("second-saved");
    EXPECT_EQ(portal.calls().size(), 2u) << "the second asked the desktop too";

    first.desktop().requestClose(first.window());
    ASSERT_TRUE(portal.serveUntil([&] { return standardErrorHas(second, bound); }, kPatience))
        << second.report("second-bound");
    const FakeShortcutPortal::Call* closed = portal.call("Close");
    ASSERT_NE(closed, nullptr) << "the first did not close its session";
    EXPECT_EQ(closed->session, firstSession);
    std::vector<std::string> tokens;
    for (const FakeShortcutPortal::Call& call : portal.calls())
        if (call.member == "CreateSession") tokens.push_back(call.options.at("session_handle_token"));
    EXPECT_EQ(tokens, std::vector<std::string>({"tovu", "tovu"})) << "one name for the program";

    std::string reload = portal.calls().back().shortcuts.at(0).id;
    portal.signal("Activated", reload);
    portal.signal("Deactivated", reload);
    ASSERT_TRUE(portal.serveUntil([&] { return loads(second) >= 3; }, kPatience))
        << callsOf(portal) << second.report("second-f5");
    EXPECT_EQ(loadsAfterQuiet(second), 3) << second.report("second-f5");
}

// On an X11 session the server sees every key: nothing of the above starts,
// even with a portal on the bus.
TEST(X11Session, NoPortalNoSaveWatchNoLine) {
    PrivateSessionBus bus;
    FakeShortcutPortal portal(bus.address(), FakeShortcutPortal::Answer::bind);
    TovuSession tovu(flatShaders(0.2, 0.6, 0.8), false, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("x11");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("x11");

    writeInPieces(tovu.directory().pathOf("main.fx"), gradientShaders());
    portal.serveUntil([] { return false; }, 2 * kQuiet);
    EXPECT_EQ(loads(tovu), 1) << "a save alone reloaded\n" << tovu.report("x11");
    EXPECT_TRUE(portal.calls().empty());
    EXPECT_EQ(occurrences(tovu.process().standardError(), "Wayland"), 0) << tovu.process().standardError();
}

}  // namespace
}  // namespace tovu::test
