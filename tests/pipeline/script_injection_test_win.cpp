// Script injection into a simulated document: every failing step has its own outcome.
#include "addon/pipeline/script_injection_win.h"

#include "tests/pipeline/addon_fixture_win.h"

namespace {

using namespace pipeline_test;
using simbrowser::FailureRule;
using simbrowser::Op;

enum Outcome {
    kUntouched,       // nothing appended
    kBoth,            // configuration script, then static script
    kEmptyConfig,     // the configuration element appended without text and type
    kConfigNoText,    // appended with its type only
    kConfigNoType,    // appended with its text only
    kStaticOnly,      // the first append failed
};

FailureRule Rule(Op op, HRESULT result, const wchar_t* tag = L"", int skip = 0, int times = -1) {
    FailureRule rule{op, result, tag, skip, times};
    return rule;
}

struct FailureCase {
    const char* name;
    FailureRule rule;
    Outcome outcome;
};

const FailureCase kFailures[] = {
    {"URL unreadable", Rule(Op::kGetUrl, E_FAIL), kUntouched},
    {"script collection fails", Rule(Op::kGetScripts, E_FAIL), kUntouched},
    {"script collection missing", Rule(Op::kGetScripts, S_OK), kUntouched},
    {"collection length fails", Rule(Op::kCollectionGetLength, E_FAIL), kBoth},
    {"collection item fails", Rule(Op::kCollectionItem, E_FAIL), kBoth},
    {"source unreadable", Rule(Op::kGetSrc, E_FAIL), kBoth},
    {"body fails", Rule(Op::kGetBody, E_FAIL), kUntouched},
    {"body missing", Rule(Op::kGetBody, S_OK), kUntouched},
    {"static element not created", Rule(Op::kCreateElement, E_FAIL, L"script"), kUntouched},
    {"configuration element not created", Rule(Op::kCreateElement, E_FAIL, L"SCRIPT"), kUntouched},
    {"src not set", Rule(Op::kSetAttribute, E_FAIL, L"", 0, 1), kUntouched},
    {"type not set", Rule(Op::kSetAttribute, E_FAIL, L"", 1, 1), kUntouched},
    {"static element not a node", Rule(Op::kQueryDomNode, E_NOINTERFACE, L"script"), kUntouched},
    {"body not a node", Rule(Op::kQueryDomNode, E_NOINTERFACE, L"BODY"), kUntouched},
    {"configuration element not a node", Rule(Op::kQueryDomNode, E_NOINTERFACE, L"SCRIPT"),
     kUntouched},
    {"configuration element not a script", Rule(Op::kQueryScriptElement, E_NOINTERFACE, L"SCRIPT"),
     kEmptyConfig},
    {"text refused", Rule(Op::kPutText, E_FAIL), kConfigNoText},
    {"type refused", Rule(Op::kPutType, E_FAIL), kConfigNoType},
    {"first append fails", Rule(Op::kAppendChild, E_FAIL, L"", 0, 1), kStaticOnly},
    // S_FALSE with the result: only the steps that require exactly S_OK stop.
    {"static element with S_FALSE", Rule(Op::kCreateElement, S_FALSE, L"script"), kBoth},
    {"configuration element with S_FALSE", Rule(Op::kCreateElement, S_FALSE, L"SCRIPT"),
     kUntouched},
    {"attribute set with S_FALSE", Rule(Op::kSetAttribute, S_FALSE), kBoth},
};

class ScriptInjection : public ::testing::Test {
protected:
    void SetUp() override {
        settings.staticScriptUrl = kStaticUrl;
        settings.dynamicScriptTemplate = BRIMWELL_WIDE(BRIMWELL_DEFAULT_DYNAMIC_SCRIPT);
        model.AddSite("example.com", "7");
        model.Data()["7"]["k"] = "v";
    }

    void Inject(simbrowser::Page& page) {
        InjectScripts(page.Document().Get(), settings, model);
    }

    win::ScopedCoInit apartment{COINIT_APARTMENTTHREADED};
    Settings settings;
    MetadataModel model;
};

TEST_F(ScriptInjection, EachFailingStepHasItsOutcome) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        simbrowser::SimBrowser browser(L"http://www.example.com/");
        simbrowser::Page& page = browser.Top();
        page.AddScript(L"http://cdn.test/other.js");
        page.Fail(c.rule);
        Inject(page);
        const std::vector<simbrowser::ElementSnapshot> children = page.BodyChildren();
        switch (c.outcome) {
        case kUntouched:
            EXPECT_TRUE(children.empty());
            break;
        case kBoth:
            EXPECT_TRUE(HasBothScripts(page));
            break;
        case kEmptyConfig:
        case kConfigNoText:
        case kConfigNoType:
            ASSERT_EQ(2u, children.size());
            EXPECT_EQ(L"SCRIPT", children[0].tag);
            EXPECT_EQ(c.outcome == kConfigNoType || c.outcome == kConfigNoText ? false : true,
                      children[0].text.empty() && !children[0].HasAttribute(L"type"));
            EXPECT_EQ(c.outcome != kConfigNoText && c.outcome != kEmptyConfig,
                      children[0].text == kExampleConfig);
            EXPECT_EQ(c.outcome != kConfigNoType && c.outcome != kEmptyConfig,
                      children[0].HasAttribute(L"type"));
            EXPECT_EQ(kStaticUrl, children[1].Attribute(L"src"));
            break;
        case kStaticOnly:
            ASSERT_EQ(1u, children.size());
            EXPECT_EQ(kStaticUrl, children[0].Attribute(L"src"));
            break;
        }
    }
}

TEST_F(ScriptInjection, ExistingStaticScriptCountsOnlyWhenItsSourceIsEqual) {
    simbrowser::SimBrowser same(L"http://www.example.com/");
    same.Top().AddScript(kStaticUrl);
    Inject(same.Top());
    EXPECT_TRUE(same.Top().BodyChildren().empty());

    std::wstring upper = kStaticUrl;
    upper.replace(upper.find(L"zlvx"), 4, L"ZLVX");
    simbrowser::SimBrowser other(L"http://www.example.com/");
    other.Top().AddScript(upper);
    Inject(other.Top());
    EXPECT_TRUE(HasBothScripts(other.Top()));
    Inject(other.Top());  // the page now holds the static script: nothing more
    EXPECT_EQ(2u, other.Top().BodyChildren().size());
}

TEST_F(ScriptInjection, EarlierInjectionIsSeenOnlyThroughExactlySOk) {
    const struct {
        const char* name;
        Op op;
        bool injected;  // the check was passed over
    } cases[] = {
        {"count", Op::kCollectionGetLength, true},
        {"element", Op::kCollectionItem, true},
        {"source", Op::kGetSrc, false},  // only a failure passes the element over
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simbrowser::SimBrowser browser(L"http://www.example.com/");
        browser.Top().AddScript(kStaticUrl);
        browser.Top().Fail(c.op, S_FALSE);
        Inject(browser.Top());
        EXPECT_EQ(c.injected, HasBothScripts(browser.Top()));
        EXPECT_EQ(c.injected ? 2u : 0u, browser.Top().BodyChildren().size());
    }
}

TEST_F(ScriptInjection, HostsThatMatchNothingGetNothing) {
    const wchar_t* urls[] = {L"http://www.example.org/", L"about:blank", L"no scheme example.com",
                             L"http://user:example.com@other.test/", L"http://EXAMPLE.COM/"};
    for (const wchar_t* url : urls) {
        SCOPED_TRACE(std::string(url, url + wcslen(url)));
        simbrowser::SimBrowser browser(url);
        Inject(browser.Top());
        EXPECT_TRUE(browser.Top().BodyChildren().empty());
        EXPECT_EQ(0u, browser.Top().CallCount(Op::kGetScripts));
    }
}

TEST_F(ScriptInjection, TemplateAndRulesShapeTheConfigurationText) {
    model.AddSite("example.com", "9");  // rule 9 without data
    settings.dynamicScriptTemplate = L"a=${1};b=${1};";
    simbrowser::SimBrowser browser(L"http://shop.example.com:8080/x?y#z");
    Inject(browser.Top());
    const std::vector<simbrowser::ElementSnapshot> children = browser.Top().BodyChildren();
    ASSERT_EQ(2u, children.size());
    EXPECT_EQ(L"a=\"rids\":[\"7\",\"9\"],\"7:k\":\"v\";b=${1};", children[0].text);
}

}  // namespace
