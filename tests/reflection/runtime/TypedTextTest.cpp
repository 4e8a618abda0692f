// Text typed by a person reaching number and bool parameters: read as the
// value it spells when the call's list is marked as typed text, refused (with
// a report) when it spells nothing, and left a text for every other caller.

#include "support/LogCapture.h"
#include "support/ObjectScope.h"
#include "support/TestHelpers.h"

#include "reflected/TypedTextProbe.h"

#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testhelpers::str;

class TypedTextTest : public ::testing::Test {
protected:
    void SetUp() override { probe = construct<TypedTextProbe>(defaultAllocationCategory).lookup().get(); }

    // The probe's member `member` called through its binding (as a console
    // command calls it) with `texts`, the list marked as typed text or not.
    ErrorReturn<Variant> call(const char* member, const std::vector<const char*>& texts, bool typed = true) {
        probe->received.clear();
        ReflectorPtr fn = probe->bind(str(member));
        SavedArguments args(texts.size());
        args.setTypedText(typed);
        for (size_t i = 0; i < texts.size(); ++i)
            args[i] = Variant(str(texts[i]));
        return fn->do_call(args);
    }

    ObjectScope scope;
    TypedTextProbe* probe = nullptr;
};

TEST_F(TypedTextTest, TextReadsAsTheValueItSpellsConvertedAsThatValueWouldBe) {
    struct Case {
        const char* member;
        const char* text;
        const char* received;  // null: refused, with the report below
        const char* report;
    };
    const std::vector<Case> cases = {
        {"takeInt", "42", "int 42", nullptr},
        {"takeInt", "-7", "int -7", nullptr},
        {"takeInt", "+3", "int 3", nullptr},
        {"takeInt", "007", "int 7", nullptr},
        // A fraction is truncated, true is 1, and an integer keeps its low
        // 32 bits: what the same value gets from a script.
        {"takeInt", "2.9", "int 2", nullptr},
        {"takeInt", "-2.9", "int -2", nullptr},
        {"takeInt", "TRUE", "int 1", nullptr},
        {"takeInt", "4294967296", "int 0", nullptr},
        {"takeByte", "300", "byte 44", nullptr},
        {"takeByte", "-1", "byte 255", nullptr},
        {"takeInt64", "9223372036854775807", "int64 9223372036854775807", nullptr},
        {"takeInt64", "-9223372036854775808", "int64 -9223372036854775808", nullptr},
        {"takeFloat", "2.5", "float 2.500000", nullptr},
        {"takeFloat", "-.5", "float -0.500000", nullptr},
        {"takeFloat", "1e3", "float 1000.000000", nullptr},
        {"takeFloat", "7", "float 7.000000", nullptr},
        {"takeDouble", "0.125", "double 0.125000", nullptr},
        {"takeBool", "true", "bool true", nullptr},
        {"takeBool", "False", "bool false", nullptr},
        {"takeBool", "0", "bool false", nullptr},
        {"takeBool", "2", "bool true", nullptr},
        {"takeBool", "0.0", "bool false", nullptr},
        // Text stays text where text is taken.
        {"takeText", "5", "text [5]", nullptr},
        // Nothing but the value: no blanks, units, hex or other words.
        {"takeInt", "abc", nullptr, "Cannot read \"abc\" as a number for parameter 1."},
        {"takeInt", "", nullptr, "Cannot read \"\" as a number for parameter 1."},
        {"takeInt", "5kg", nullptr, "Cannot read \"5kg\" as a number for parameter 1."},
        {"takeInt", "0x10", nullptr, "Cannot read \"0x10\" as a number for parameter 1."},
        {"takeInt", " 1", nullptr, "Cannot read \" 1\" as a number for parameter 1."},
        {"takeInt", "1\t", nullptr, "Cannot read \"1\t\" as a number for parameter 1."},
        {"takeInt", "+-1", nullptr, "Cannot read \"+-1\" as a number for parameter 1."},
        {"takeFloat", "1,5", nullptr, "Cannot read \"1,5\" as a number for parameter 1."},
        {"takeFloat", "1e400", nullptr, "Cannot read \"1e400\" as a number for parameter 1."},
        {"takeBool", "yes", nullptr, "Cannot read \"yes\" as true, false or a number for parameter 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " \"" + c.text + "\"");
        LogCapture log;
        ErrorReturn<Variant> r = call(c.member, {c.text});
        if (c.received) {
            EXPECT_TRUE(r.code.succeeded());
            EXPECT_EQ(probe->received, c.received);
            EXPECT_TRUE(log.lines.empty());
        } else {
            EXPECT_EQ(r.code.getCode(), ErrorCode::CALL_FAILURE);
            EXPECT_EQ(r.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_TYPE);
            EXPECT_EQ(probe->received, "");
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0].level, Logger_::I_WARNING);
            EXPECT_EQ(log.lines[0].message, c.report);
        }
    }
}

TEST_F(TypedTextTest, EachParameterIsReadAndTheFirstThatFailsIsTheOneReported) {
    ASSERT_TRUE(call("takeIntAndFloat", {"3", "0.5"}).code.succeeded());
    EXPECT_EQ(probe->received, "pair 3 0.500000");

    LogCapture log;
    ErrorReturn<Variant> r = call("takeIntAndFloat", {"3", "half"});
    EXPECT_EQ(r.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_TYPE);
    EXPECT_EQ(log.count("Cannot read \"half\" as a number for parameter 2."), 1u);
    // Left to right: the second text is not looked at once the first fails.
    log.lines.clear();
    call("takeIntAndFloat", {"x", "y"});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].message, "Cannot read \"x\" as a number for parameter 1.");
    EXPECT_EQ(probe->received, "");
}

TEST_F(TypedTextTest, TextThatIsNotMarkedAsTypedNeverBecomesANumber) {
    // Scripts and messages pass text as text: a number parameter refuses it,
    // silently, as Variant::get refuses it.
    LogCapture log;
    ErrorReturn<Variant> r = call("takeInt", {"5"}, false);
    EXPECT_EQ(r.code.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(r.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_TYPE);
    EXPECT_EQ(probe->received, "");
    EXPECT_TRUE(log.lines.empty());

    // A marked list keeps its mark in copies.
    SavedArguments marked(1);
    marked.setTypedText(true);
    SavedArguments copy(marked);
    SavedArguments assigned;
    assigned = marked;
    EXPECT_TRUE(copy.isTypedText());
    EXPECT_TRUE(assigned.isTypedText());
}

}  // namespace
