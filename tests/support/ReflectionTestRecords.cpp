// The record table of the reflection test classes, written in the form the
// record generator emits (see DoxyElement.h), except that the member lists
// are assembled at run time so that they can take in Object's inherited
// members from the core records.

#include "support/ReflectionTestClasses.h"

#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/ARInvokers.h"

#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

// Builds and wires the reflection records of the Rt test classes. A static array holds one
// DoxyElement record per class, member, enum and enum value, and an index enum names each slot. A
// link table pairs function and class records with their invokers. bindReflectionTestRecords
// attaches each record's member and base lists once at run time, taking Object's inherited members
// and bases from the core records, then binds the link table and registers the whole array. Each
// class's staticType points at its class record, and rtMake calls the binder before it constructs
// anything.
int32_t RtBase::destroyed = 0;

// Takes getHandle() while the RtBase part is still being built, so tests can see which handle an
// object has during its own construction.
RtBase::RtBase() : handleInConstructor(getHandle()) {}

RtBase::~RtBase() {
    // Counts every RtBase destruction, RtDerived ones included, because a derived destructor also
    // runs this one.
    ++destroyed;
}

AllocationCategory& rtCategory() {
    // Created on the first call and kept for the rest of the program, so every rtMake shares one
    // category.
    static AllocationCategory category;
    return category;
}

namespace {

// Declared only, never defined: it serves only as the template argument that selects this table's
// links specialization.
struct RtTableTag;

#define RT_LOC "tests/ReflectionTestClasses.h(1)"
// Expands to one DoxyElement whose id is "rt_" glued to the qualified name by literal
// concatenation ("rt_RtBase::add"). kind is an IReflectedThing enumerator, args is the parameter
// text, value is the enumerator's value (7 for MODE_RUN) and pc is the parameter count, the
// receiver included for non-static members.
#define RT_REC(qname, name, kind, args, pc, value)                                                               \
    DoxyElement("rt_" qname, name, qname, IReflectedThing::kind, "", "", "(null)", args, nullptr, 0, nullptr, 0, \
                nullptr, 0, RT_LOC, nullptr, nullptr, value, pc)
// Functions carry value 0, and variables have empty parameter text and a count of 0. Classes, like
// enums and enum values, use "(null)" as their parameter text.
#define RT_FN(qname, name, args, pc) RT_REC(qname, name, FUNCTION, args, pc, 0)
#define RT_VAR(qname, name) RT_REC(qname, name, VARIABLE, "", 0, 0)
#define RT_CLASS(name) RT_REC(name, name, CLASS, "(null)", 0, 0)

// Names each slot of records by position, so the order must match the array entry for entry. The
// static_assert after the array catches a missing or extra entry, but not two entries swapped.
enum : size_t {
    A_staticType,
    A_getType,
    A_getTypedHandle,
    A_pure,
    A_class,
    B_staticType,
    B_getStuff,
    B_getType,
    B_getTypedHandle,
    B_getValue,
    B_setValueInt,
    B_setValueDouble,
    B_describe,
    B_add,
    B_join,
    B_MODE_IDLE,
    B_MODE_RUN,
    B_Mode,
    B_getMode,
    B_setMode,
    B_twice,
    B_grow,
    B_halve,
    B_refuse,
    B_echo,
    B_link,
    B_sum5,
    B_usePointer,
    B_get,
    B_getScaled,
    B_setDefault,
    B_getHidden,
    B_getCount,
    B_secret,
    B_class,
    D_staticType,
    D_getType,
    D_getTypedHandle,
    D_describe,
    D_class,
    O_staticType,
    O_getType,
    O_getTypedHandle,
    O_class,
    RecordCount
};

// clang-format off
DoxyElement records[] = {
    RT_VAR("RtAbstract::staticType", "staticType"),
    RT_FN("RtAbstract::getType", "getType", "() const", 1),
    RT_FN("RtAbstract::getTypedHandle", "getTypedHandle", "() const", 1),
    RT_FN("RtAbstract::pure", "pure", "() const =0", 1),
    RT_CLASS("RtAbstract"),

    RT_VAR("RtBase::staticType", "staticType"),
    RT_VAR("RtBase::getStuff", "getStuff"),
    RT_FN("RtBase::getType", "getType", "() const", 1),
    RT_FN("RtBase::getTypedHandle", "getTypedHandle", "() const", 1),
    RT_FN("RtBase::getValue", "getValue", "() const", 1),
    RT_FN("RtBase::setValue", "setValue", "(int32_t v)", 2),
    RT_FN("RtBase::setValue", "setValue", "(double v)", 2),
    RT_FN("RtBase::describe", "describe", "() const", 1),
    RT_FN("RtBase::add", "add", "(int32_t a, int32_t b) const", 3),
    RT_FN("RtBase::join", "join", "(const String &a, const String &b) const", 3),
    RT_REC("RtBase::Mode::MODE_IDLE", "MODE_IDLE", ENUMVALUE, "(null)", 0, 0),
    RT_REC("RtBase::Mode::MODE_RUN", "MODE_RUN", ENUMVALUE, "(null)", 0, 7),
    RT_REC("RtBase::Mode", "Mode", ENUM, "(null)", 0, 0),
    RT_FN("RtBase::getMode", "getMode", "() const", 1),
    RT_FN("RtBase::setMode", "setMode", "(Mode m)", 2),
    RT_FN("RtBase::twice", "twice", "(int32_t x)", 1),
    RT_FN("RtBase::grow", "grow", "(Vec4 &v)", 2),
    RT_FN("RtBase::halve", "halve", "(int32_t x) const", 2),
    RT_FN("RtBase::refuse", "refuse", "() const", 1),
    RT_FN("RtBase::echo", "echo", "(const Variant &v) const", 2),
    RT_FN("RtBase::link", "link", "(Handle< RtDerived > p)", 2),
    RT_FN("RtBase::sum5", "sum5", "(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) const", 6),
    RT_FN("RtBase::usePointer", "usePointer", "(int32_t *p)", 2),
    RT_FN("RtBase::get", "get", "() const", 1),
    RT_FN("RtBase::getScaled", "getScaled", "(int32_t factor) const", 2),
    RT_FN("RtBase::setDefault", "setDefault", "()", 1),
    RT_FN("RtBase::getHidden", "getHidden", "() const", 1),
    RT_FN("RtBase::getCount", "getCount", "()", 0),
    RT_FN("RtBase::secret", "secret", "() const", 1),
    RT_CLASS("RtBase"),

    RT_VAR("RtDerived::staticType", "staticType"),
    RT_FN("RtDerived::getType", "getType", "() const", 1),
    RT_FN("RtDerived::getTypedHandle", "getTypedHandle", "() const", 1),
    RT_FN("RtDerived::describe", "describe", "() const", 1),
    RT_CLASS("RtDerived"),

    RT_VAR("RtOther::staticType", "staticType"),
    RT_FN("RtOther::getType", "getType", "() const", 1),
    RT_FN("RtOther::getTypedHandle", "getTypedHandle", "() const", 1),
    RT_CLASS("RtOther"),
};
// clang-format on
static_assert(std::size(records) == RecordCount, "record indices");

}  // namespace

// Each class's staticType is the address of its class record in this array, which lasts as long as
// the program; rtMake constructs through it.
const IReflectedThing* const RtAbstract::staticType = &records[A_class];
const IReflectedThing* const RtBase::staticType = &records[B_class];
const IReflectedThing* const RtDerived::staticType = &records[D_class];
const IReflectedThing* const RtOther::staticType = &records[O_class];

// Only the RtBase, RtDerived and RtOther class records get constructor and class factories.
// RtAbstract's class record, the variables, the enum records and getHidden have no entry. The
// table is a function-local static, built on the first call. The two setValue overloads are picked
// by static_cast to the exact member-pointer type, because &RtBase::setValue alone names an
// overload set.
template <>
AutoReflector::LinkTable ARInvokers2::links<RtTableTag>() {
    using AutoReflector::DoxyLink;
    // clang-format off
    static const DoxyLink table[] = {
        {&records[A_getType], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtAbstract::getType>()},
        {&records[A_getTypedHandle], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtAbstract::getTypedHandle>()},
        {&records[A_pure], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtAbstract::pure>()},

        {&records[B_class], nullptr, nullptr, nullptr, ARInvokers::constructor_invoker_factory<RtBase>(), ARInvokers::class_invoker_factory<RtBase>()},
        {&records[B_getType], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::getType>()},
        {&records[B_getTypedHandle], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::getTypedHandle>()},
        {&records[B_getValue], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::getValue>()},
        {&records[B_setValueInt], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<static_cast<void (RtBase::*)(int32_t)>(&RtBase::setValue)>()},
        {&records[B_setValueDouble], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<static_cast<void (RtBase::*)(double)>(&RtBase::setValue)>()},
        {&records[B_describe], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::describe>()},
        {&records[B_add], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::add>()},
        {&records[B_join], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::join>()},
        {&records[B_getMode], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::getMode>()},
        {&records[B_setMode], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::setMode>()},
        {&records[B_twice], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::twice>()},
        {&records[B_grow], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::grow>()},
        {&records[B_halve], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::halve>()},
        {&records[B_refuse], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::refuse>()},
        {&records[B_echo], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::echo>()},
        {&records[B_link], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::link>()},
        {&records[B_sum5], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::sum5>()},
        {&records[B_usePointer], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::usePointer>()},
        {&records[B_get], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::get>()},
        {&records[B_getScaled], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::getScaled>()},
        {&records[B_setDefault], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::setDefault>()},
        // getHidden deliberately has no invoker.
        {&records[B_getCount], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::getCount>()},
        {&records[B_secret], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtBase::secret>()},

        {&records[D_class], nullptr, nullptr, nullptr, ARInvokers::constructor_invoker_factory<RtDerived>(), ARInvokers::class_invoker_factory<RtDerived>()},
        {&records[D_getType], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtDerived::getType>()},
        {&records[D_getTypedHandle], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtDerived::getTypedHandle>()},
        {&records[D_describe], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtDerived::describe>()},

        {&records[O_class], nullptr, nullptr, nullptr, ARInvokers::constructor_invoker_factory<RtOther>(), ARInvokers::class_invoker_factory<RtOther>()},
        {&records[O_getType], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtOther::getType>()},
        {&records[O_getTypedHandle], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&RtOther::getTypedHandle>()},
    };
    // clang-format on
    static_assert(ARInvokers::param_count<&RtBase::sum5>() == 6, "receiver counted");
    // twice is static, so its count stays 1 and matches the pc of its record, while sum5's count
    // of 6 includes the object it runs on.
    static_assert(ARInvokers::param_count<&RtBase::twice>() == 1, "static members have no receiver");
    // invoker_or_null yields null for a parameter it cannot convert, so the usePointer entry above
    // links its record to no invoker.
    static_assert(ARInvokers::invoker_or_null<&RtBase::usePointer>() == nullptr, "pointers do not convert");
    // Points at the static table, which outlives every call.
    return {table, std::size(table)};
}

namespace {

// Own members first, then the base's list without what the class redeclares
// with the same parameter text.
std::vector<DoxyRef> memberList(std::initializer_list<size_t> own, const DoxyElement* base) {
    std::vector<DoxyRef> list;
    // Own members go in first, in the order given, each public and non-virtual with every other
    // field zero.
    for (size_t i : own)
        list.push_back(
            {&records[i], records[i].name, IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL});
    if (base) {
        for (size_t i = 0; i < base->memberCount; ++i) {
            const DoxyElement* inherited = base->members[i].obj;
            // An inherited member is dropped when any own member matches both its name and its
            // parameter text. An own describe "() const" hides a base describe "() const", while
            // an own setValue "(double v)" would leave a base setValue "(int32_t v)" in the list.
            bool redeclared = false;
            for (size_t j : own)
                redeclared = redeclared || (std::strcmp(records[j].name, inherited->name) == 0 &&
                                            std::strcmp(records[j].argsstring, inherited->argsstring) == 0);
            if (!redeclared)
                list.push_back(base->members[i]);
        }
    }
    return list;
}

// One public, non-virtual DoxyRef per direct base, in the order given.
std::vector<DoxyRef> baseList(std::initializer_list<const DoxyElement*> bases) {
    std::vector<DoxyRef> list;
    for (const DoxyElement* b : bases)
        list.push_back({b, b->name, IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL});
    return list;
}

void attach(DoxyElement& record, const std::vector<DoxyRef>& members, const std::vector<DoxyRef>* bases,
            const std::vector<DoxyRef>* allBases) {
    // The record keeps pointers into the vectors, not copies, so each vector must outlive it. An
    // empty member list becomes a null pointer with count 0.
    record.members = members.empty() ? nullptr : members.data();
    record.memberCount = members.size();
    // With no bases given, the record's base fields are left as they were, as for the Mode enum;
    // allBases must be non-null whenever bases is.
    if (bases) {
        record.bases = bases->data();
        record.baseCount = bases->size();
        record.allBases = allBases->data();
        record.allBaseCount = allBases->size();
    }
}

}  // namespace

void bindReflectionTestRecords() {
    static std::once_flag once;
    // The body runs once per process: concurrent callers wait for the first one to finish, and
    // later calls do nothing.
    std::call_once(once, [] {
        // Initialised first, because Object's record is read just below for its members and bases.
        AutoReflector::initAutoReflector();
        const DoxyElement* object = static_cast<const DoxyElement*>(Object::staticType);
        const DoxyElement* base = &records[B_class];

        // Every list is a function-local static, so the pointers that attach stores stay valid
        // after the lambda returns.
        static std::vector<DoxyRef> modeMembers = memberList({B_MODE_IDLE, B_MODE_RUN}, nullptr);
        static std::vector<DoxyRef> abstractMembers =
            memberList({A_staticType, A_getType, A_getTypedHandle, A_pure}, object);
        static std::vector<DoxyRef> baseMembers =
            memberList({B_staticType,  B_getStuff,       B_Mode,       B_getType, B_getTypedHandle, B_getValue,
                        B_setValueInt, B_setValueDouble, B_describe,   B_add,     B_join,           B_getMode,
                        B_setMode,     B_twice,          B_grow,       B_halve,   B_refuse,         B_echo,
                        B_link,        B_sum5,           B_usePointer, B_get,     B_getScaled,      B_setDefault,
                        B_getHidden,   B_getCount,       B_secret},
                       object);
        static std::vector<DoxyRef> derivedMembers =
            memberList({D_staticType, D_getType, D_getTypedHandle, D_describe}, base);
        static std::vector<DoxyRef> otherMembers = memberList({O_staticType, O_getType, O_getTypedHandle}, object);

        static std::vector<DoxyRef> objectBases = baseList({object});
        // Object first, then Object's own allBases: the full ancestor chain for a direct child of
        // Object.
        static std::vector<DoxyRef> objectAllBases = [&] {
            std::vector<DoxyRef> all = objectBases;
            all.insert(all.end(), object->allBases, object->allBases + object->allBaseCount);
            return all;
        }();
        static std::vector<DoxyRef> derivedBases = baseList({base});
        // RtBase first, then RtBase's full chain, which gives RtDerived its complete ancestor
        // list.
        static std::vector<DoxyRef> derivedAllBases = [&] {
            std::vector<DoxyRef> all = derivedBases;
            all.insert(all.end(), objectAllBases.begin(), objectAllBases.end());
            return all;
        }();

        attach(records[B_Mode], modeMembers, nullptr, nullptr);
        attach(records[A_class], abstractMembers, &objectBases, &objectAllBases);
        attach(records[B_class], baseMembers, &objectBases, &objectAllBases);
        attach(records[D_class], derivedMembers, &derivedBases, &derivedAllBases);
        attach(records[O_class], otherMembers, &objectBases, &objectAllBases);

        // The invokers are bound from the links specialization before all RecordCount records are
        // registered.
        AutoReflector::bindLinks(ARInvokers2::links<RtTableTag>());
        AutoReflector::registerRecords(records, std::size(records));
    });
}

// Linear search where the first match wins: "RtBase::setValue" has two records and yields the
// int32_t one, which comes first. An unknown name yields a static empty CLASS record instead of
// failing.
const DoxyElement& rtRecord(const char* qualifiedName) {
    for (const DoxyElement& r : records)
        if (std::strcmp(r.qualifiedName, qualifiedName) == 0)
            return r;
    static DoxyElement none("", "", "", IReflectedThing::CLASS, "", "", "(null)", "", nullptr, 0, nullptr, 0, nullptr,
                            0, "", nullptr, nullptr, 0, 0);
    return none;
}
