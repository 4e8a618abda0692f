#include "core/object/ObjectMap.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Hints.h"
#include "core/base/Logger.h"
#include "core/object/Object.h"
#include "core/object/StateRevision.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace object_detail {
ObjectMap_* theObjectMap = nullptr;

ObjectMap_& createObjectMap() {
    if (!theObjectMap)
        theObjectMap = new ObjectMap_();
    return *theObjectMap;
}
}  // namespace object_detail

namespace {
// A page given up, all its slots empty, kept for the next page the ids reach.
void* sparePage = nullptr;
}  // namespace

ObjectMap_::ObjectMap_() : nextID(1), directory(nullptr), directorySize(0), count(0) {}

Handle<Object> ObjectMap_::registerPointer(Object* obj) {
    // The refusals and the growth of the table are rare and kept out of
    // line, so the usual registration sets up no frame for their reports.
    auto refuse = [](Object* obj) KV_COLD -> Handle<Object> {
        KV_CHECK_LOG(obj, Logger_::I_ERROR, Handle<Object>(), "ObjectMap: refused to register a null object.");
        KV_CHECK_LOG(!obj->this_.isValid(), Logger_::I_ERROR, obj->this_,
                     "ObjectMap: object already registered as handle %u; not registered again.", obj->this_.value);
        // Every 32-bit id has been handed out; reusing one would make old
        // handles resolve to a stranger.
        KV_FATAL("ObjectMap: object ids exhausted.");
        return Handle<Object>();
    };
    // The page for ids of page index p, made (or the spare one taken) and
    // entered in the directory when missing; null when out of memory.
    auto pageFor = [this](uint32_t p) KV_NOINLINE -> Page* {
        if (p >= directorySize) {
            // The directory grows with the ids handed out (one entry per 4096).
            uint32_t newSize = directorySize ? directorySize * 2 : 16;
            while (newSize <= p)
                newSize *= 2;
            Page** grown = static_cast<Page**>(std::realloc(directory, newSize * sizeof(Page*)));
            if (!grown) {
                KV_FATAL("Out of memory while growing the object table.");
                return nullptr;
            }
            std::memset(grown + directorySize, 0, (newSize - directorySize) * sizeof(Page*));
            directory = grown;
            directorySize = newSize;
        }
        Page* page = directory[p];
        if (!page && sparePage) {
            // Every slot of a page given up was emptied and its count is 0: it
            // is as calloc would give it.
            page = static_cast<Page*>(sparePage);
            sparePage = nullptr;
            directory[p] = page;
        }
        if (!page) {
            page = static_cast<Page*>(std::calloc(1, sizeof(Page)));
            if (!page) {
                KV_FATAL("Out of memory while growing the object table.");
                return nullptr;
            }
            directory[p] = page;
        }
        return page;
    };

    if (!obj || obj->this_.isValid() || nextID == 0) [[unlikely]]
        return refuse(obj);
    uint32_t id = nextID;
    uint32_t p = id >> kPageBits;
    Page* page = p < directorySize ? directory[p] : nullptr;
    if (!page) [[unlikely]] {
        page = pageFor(p);
        if (!page)
            return Handle<Object>();
    }
    ++nextID;
    page->slots[id & (kPageSize - 1)] = Slot{obj, &typeid(*obj)};
    ++page->live;
    ++count;
    obj->this_ = Handle<Object>(id);
    // A handle that resolved to nothing may resolve now.
    StateRevision::advance();
    return obj->this_;
}

void ObjectMap_::deregisterHandle(const Handle<Object>& h) {
    uint32_t id = h.value;
    if (id == 0)
        return;
    uint32_t p = id >> kPageBits;
    Page* page = p < directorySize ? directory[p] : nullptr;
    Slot* slot = page ? &page->slots[id & (kPageSize - 1)] : nullptr;
    if (!slot || !slot->obj) [[unlikely]] {
        [](uint32_t id) KV_COLD {
            KV_LOG(Logger_::I_ERROR, formatText("ObjectMap: handle %u is not registered; nothing removed.", id));
        }(id);
        return;
    }
    *slot = Slot{nullptr, nullptr};
    --count;
    StateRevision::advance();
    // A page whose every id has been handed out and cremated can never hold
    // an object again: give its memory back.
    uint64_t pageEnd = (static_cast<uint64_t>(p) + 1) << kPageBits;
    bool exhausted = nextID == 0 || pageEnd <= nextID;
    if (--page->live == 0 && exhausted) {
        // One such page is kept for the next page the ids reach: objects
        // made and cremated one after the other would otherwise have the
        // heap give and take back a page every kPageSize objects.
        std::free(sparePage);
        sparePage = page;
        directory[p] = nullptr;
    }
}

void ObjectMap_::dumpActiveObjects() {
    const String file = String::fromStaticCString(__FILE__);
    Logger().writeLine(Logger_::I_DEBUG, "==== dumpActiveObjects() ====", file, __LINE__);
    // getName() may generate a name, which touches nothing in the table, so
    // iterating in place is safe.
    forEachObject([&](uint32_t id, Object* obj) {
        Logger().writeLine(Logger_::I_DEBUG, formatText("handle %i: %s", id, obj->typeText()), file, __LINE__);
        Logger().writeLine(Logger_::I_DEBUG, formatText("    name: %s", obj->getName()), file, __LINE__);
    });
    Logger().writeLine(Logger_::I_DEBUG, "==== end dumpActiveObjects() ====", file, __LINE__);
}
