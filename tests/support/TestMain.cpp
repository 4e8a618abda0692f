// The test binary's entry: GoogleTest with the engine's test environment.
// The reflection database (the generated records of every engine class and
// of the test binary's own) is bound once, before the first test.
// After every test, whatever objects it registered and left alive are
// murdered and cremated (and named in the log), so no test sees another's
// objects, even when an assertion ended it early. The global post office
// forgets every subscription then too: a dead object's handler stays in its
// table until a message of its type finds it gone, and another test would
// count it.

#include "support/ObjectScope.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/message/PostOffice.h"
#include "core/object/ObjectMap.h"
#include "reflection/database/AutoReflector.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecordsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { AutoReflector::initAutoReflector(); }
};

class LeftoverObjects : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { scope = std::make_unique<ObjectScope>(); }

    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (!scope)
            return;
        size_t before = ObjectMap().getObjectCount();
        scope->cleanUp();
        size_t left = before - ObjectMap().getObjectCount();
        if (left > 0)
            KV_LOG(Logger_::I_DEBUG,
                   formatText("Test %s.%s left %zu objects; cremated.", info.test_suite_name(), info.name(), left));
        scope.reset();
        PostOffice().clear();
    }

private:
    std::unique_ptr<ObjectScope> scope;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RecordsEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverObjects);
    return RUN_ALL_TESTS();
}
