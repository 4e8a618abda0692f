// The file model: a file's list of copies from its sources, the placeholder
// answers while no copy is chosen as the newest, and the file system that
// knows no file yet.

#include "support/ObjectTestSupport.h"

#include "core/io/File.h"
#include "core/io/FileData.h"
#include "core/io/FileSystem.h"
#include "core/io/FileSystemProvider.h"
#include "core/io/ProviderFile.h"
#include "core/memory/Allocators.h"
#include "core/system/SystemSystem.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace {

using objtest::LogCapture;

// A source whose file listing step does nothing. It only serves as a key for a file's copies.
class FakeProvider : public FileSystemProvider {
public:
    FakeProvider() = default;
    void loadFileInfo() override {}
};

// A source's record of a file that answers as a real one would.
class FakeProviderFile : public ProviderFile {
public:
    // Gives fixed answers for type, name and time. Its data request only counts calls, so a test
    // can see whether File forwarded a request to it.
    FakeProviderFile() = default;
    File::Type getFileType() override { return File::FILE; }
    String getFileName() override { return "real.txt"_s; }
    int64_t getModificationTime() override { return 1234; }
    void startGetFileData(ReflectorPtr, RequestHandle) override { ++dataRequests; }
    int dataRequests = 0;
};

class TestFileSystem : public FileSystem {
public:
    TestFileSystem() = default;
};

class FileTest : public ::testing::Test {
protected:
    // Two sources and four records are made. Records 0 and 1 are meant for source 0, and records 2
    // and 3 for source 1.
    void SetUp() override {
        log = std::make_unique<LogCapture>();
        file = make<File>();
        for (int i = 0; i < 2; ++i) {
            providers.push_back(make<FakeProvider>());
            records.push_back(make<FakeProviderFile>());
            records.push_back(make<FakeProviderFile>());
        }
    }
    // Murders every object that make created, including the file, and then frees them.
    void TearDown() override {
        for (Handle<Object> h : owned)
            if (Object* obj = h.lookup().get())
                obj->murder();
        cremateDeadObjects();
        log.reset();
    }

    // Test classes directly; engine classes through their records.
    template <class T>
    Handle<T> make() {
        Handle<Object> h;
        // File is built through its reflected record's factory. The other classes are built
        // through the object registry, and the result is cast back with a checked cast.
        if constexpr (std::is_same_v<T, File>)
            h = File::staticType->construct(defaultAllocationCategory);
        else
            h = createRegisteredObject<T>(DefaultAllocator(), defaultAllocationCategory);
        owned.push_back(h);
        return checked_handle_cast<T>(h);
    }
    File& f() { return *file.lookup(); }
    Handle<FileSystemProvider> provider(size_t i) { return unchecked_handle_cast<FileSystemProvider>(providers[i]); }
    Handle<ProviderFile> record(size_t i) { return unchecked_handle_cast<ProviderFile>(records[i]); }

    // Calls a reflected member of the file by name.
    ErrorReturn<Variant> call(const char* member) {
        ReflectorPtr fn = File::staticType->getMember(String::copyFrom(member));
        EXPECT_TRUE(fn) << member;
        // If the member is missing, the failed expectation is reported and NOT_CALLABLE is
        // returned, so the test goes on instead of calling through a null reflector.
        return fn ? fn->call(file) : ErrorReturn<Variant>(ErrorCode::NOT_CALLABLE);
    }

    Handle<File> file;
    std::vector<Handle<FakeProvider>> providers;
    std::vector<Handle<FakeProviderFile>> records;
    std::vector<Handle<Object>> owned;
    std::unique_ptr<LogCapture> log;
};

// With no copies, the direct calls and the reflected calls both give the placeholders: INVALID,
// time 0 and the fixed name.
TEST_F(FileTest, ANewFileHasNoCopiesAndPlaceholderAnswers) {
    ASSERT_TRUE(file.lookup());  // the class constructor through the record
    EXPECT_FALSE(f().getCopy(provider(0)).isValid());
    EXPECT_FALSE(f().getCopy(Handle<FileSystemProvider>()).isValid());
    EXPECT_EQ(f().getFileType(), File::INVALID);
    EXPECT_EQ(f().getModificationTime(), 0);
    EXPECT_STREQ(f().getFileName().toCString(), "ZOMG!");

    // The same through reflection.
    EXPECT_EQ(call("getFileType").value.get<int64_t>().value, File::INVALID);
    EXPECT_EQ(call("getModificationTime").value.get<int64_t>().value, 0);
    EXPECT_STREQ(call("getFileName").value.get<String>().value.toCString(), "ZOMG!");
    EXPECT_FALSE(call("getNewestCopy").value.get<Handle<ProviderFile>>().value.isValid());
}

// A second addCopy from a source that already has a copy is ignored. Removing from a source that
// has none does nothing. Once its copy is removed, a source can add a copy again.
TEST_F(FileTest, EachSourceKeepsItsFirstCopyUntilRemoved) {
    f().addCopy(provider(0), record(0));
    f().addCopy(provider(0), record(1));  // ignored: the source has a copy
    EXPECT_EQ(f().getCopy(provider(0)), record(0));
    EXPECT_EQ(f().getCopies().size(), 1u);

    f().removeCopy(provider(0));
    EXPECT_FALSE(f().getCopy(provider(0)).isValid());
    f().removeCopy(provider(0));  // nothing left to remove
    EXPECT_TRUE(f().getCopies().empty());

    // After removal the source may add a copy again.
    f().addCopy(provider(0), record(1));
    EXPECT_EQ(f().getCopy(provider(0)), record(1));
}

// Two copies from two sources are kept in the order they were added, yet getNewestCopy stays
// invalid. The file still gives placeholder answers and passes its data request to neither record.
TEST_F(FileTest, CopiesFromTwoSourcesStillGiveNoNewestCopy) {
    f().addCopy(provider(0), record(0));
    f().addCopy(provider(1), record(2));
    EXPECT_EQ(f().getCopy(provider(0)), record(0));
    EXPECT_EQ(f().getCopy(provider(1)), record(2));
    ASSERT_EQ(f().getCopies().size(), 2u);
    EXPECT_EQ(f().getCopies()[0].first, provider(0));  // in the order added
    EXPECT_FALSE(f().getNewestCopy().isValid());
    EXPECT_EQ(f().getFileType(), File::INVALID);
    EXPECT_EQ(f().getModificationTime(), 0);

    f().startGetFileData(ReflectorPtr(), 3);
    EXPECT_EQ(records[0].lookup()->dataRequests, 0);
    EXPECT_EQ(records[2].lookup()->dataRequests, 0);

    // Through reflection, with a handle argument of the wrong class refused.
    ReflectorPtr addCopy = File::staticType->getMember("addCopy"_s);
    ASSERT_TRUE(addCopy);
    // Both arguments are records, so the source argument has the wrong class. The call fails with
    // WRONG_ARGUMENT_TYPE and the copy list stays at 2.
    ErrorReturn<Variant> wrong = addCopy->call(file, records[1], records[1]);
    EXPECT_EQ(wrong.code.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(wrong.code.getHRESULT(), IReflectedThing::WRONG_ARGUMENT_TYPE);
    EXPECT_EQ(f().getCopies().size(), 2u);
}

// getFile gives UNKNOWN_KEY even after addFileCopy, and a data request for that name is only
// logged. A bootstrapped registry holds no FileSystem, and none of the abstract classes can be
// constructed.
TEST_F(FileTest, TheFileSystemKnowsNoFileAndCannotBeMadeByTheRegistry) {
    Handle<TestFileSystem> fs = make<TestFileSystem>();
    ErrorReturn<Handle<File>> found = fs.lookup()->getFile("config.txt"_s);
    EXPECT_EQ(found.code.getCode(), ErrorCode::UNKNOWN_KEY);
    EXPECT_FALSE(found.value.isValid());
    fs.lookup()->addFileCopy("config.txt"_s, provider(0), record(0));
    EXPECT_EQ(fs.lookup()->getFile("config.txt"_s).code.getCode(), ErrorCode::UNKNOWN_KEY);

    fs.lookup()->startGetFileData("config.txt"_s, ReflectorPtr(), 1);
    EXPECT_TRUE(log->contains("no file named \"config.txt\""));

    SystemSystem::bootstrap();
    EXPECT_FALSE(getSystem<FileSystem>().isValid());
    SystemSystem::shutdown();

    // The abstract classes have no factory either.
    for (const IReflectedThing* abstract :
         {ProviderFile::staticType, FileData::staticType, FileSystemProvider::staticType}) {
        EXPECT_FALSE(abstract->construct(defaultAllocationCategory).isValid()) << abstract->getName().toCString();
    }
}

}  // namespace
