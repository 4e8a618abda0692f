#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The developer property bars: small on-screen panels of live values that a
// developer reads and edits while the game runs (the watch bars, the editor's
// toolbox, placer and selector panels). A bar is a named list of variables
// and separators, its variables optionally sorted into nested, labelled
// groups. A variable reads and writes either memory at an address (RW) or a
// pair of callbacks (CB).
//
// The calls mirror the tweak-bar interface the tools were written against;
// failures return 0 (or a null bar / TW_TYPE_UNDEF) and leave their reason
// in TwGetLastError(). Everything runs on the main thread.
//
// A TwBar* is an opaque handle, never dereferenced by callers: a deleted
// bar's handle is refused by every call from then on (it is never reused).

struct TwBar;

// Value types. The built-in numbers are the ones the tools use; enum and
// struct types get numbers of their own from TwDefineEnum / TwDefineStruct.
enum ETwType : int {
    TW_TYPE_UNDEF = 0,
    TW_TYPE_BOOLCPP = 1,    // bool
    TW_TYPE_INT32 = 10,     // int32_t
    TW_TYPE_FLOAT = 12,     // float
    TW_TYPE_CDSTRING = 17,  // char*, the library's copy (TwCopyCDStringToLibrary)
    TW_TYPE_QUAT4F = 19,    // float[4]: x, y, z, s (the real part last)
    TW_TYPE_INT64 = 40,     // int64_t, so 64-bit values are never truncated
};
typedef ETwType TwType;

enum ETwParamValueType : int {
    TW_PARAM_INT32 = 0,
    TW_PARAM_FLOAT = 1,
    TW_PARAM_DOUBLE = 2,
    TW_PARAM_CSTRING = 3,  // the value pointer is the zero-terminated text itself
};
typedef ETwParamValueType TwParamValueType;

// The value buffer holds the variable's type in the form listed above: a
// bool, an int32_t, an int64_t, a float, float[4], the struct's bytes, or,
// for TW_TYPE_CDSTRING, a char* slot (get: fill it with
// TwCopyCDStringToLibrary; set: it holds a const char*).
typedef void (*TwSetVarCallback)(const void* value, void* clientData);
typedef void (*TwGetVarCallback)(void* value, void* clientData);
typedef void (*TwSummaryCallback)(char* summaryString, size_t summaryMaxLength, const void* value, void* clientData);

struct TwEnumVal {
    int Value;
    const char* Label;
};

struct TwStructMember {
    const char* Name;
    TwType Type;  // TW_TYPE_BOOLCPP, TW_TYPE_INT32 or TW_TYPE_FLOAT
    size_t Offset;
    const char* DefString;  // "key=value ..." for the member (step, label), or null
};

// ---- life cycle
// Makes the library ready (no bars yet). Drawing needs a graphics context
// current at the first TwDraw; without one the bars are kept and drawn
// nowhere. A second TwInit does nothing.
int TwInit();
// Deletes every bar and type and releases the drawing resources.
int TwTerminate();
// The size of the surface the bars are drawn on; (0, 0) suspends drawing
// (the device is lost) until a real size comes again.
int TwWindowSize(int width, int height);
// Draws every visible bar over the frame being drawn, refreshing the values
// of callback variables as their bar's "refresh" period asks (0: every draw).
int TwDraw();
// The graphics context the bars draw with is about to be destroyed: their
// drawing objects are released now, and the next TwDraw sets up again on
// the context current then.
int TwReleaseGraphics();
// Hands one native window event (the platform's event record) to the bars:
// non-zero when a bar took it, and the game must not see it.
int TwEventNative(const void* nativeEvent);
const char* TwGetLastError();

// ---- bars
// A new, empty bar; a name that already has a bar gives that bar back.
TwBar* TwNewBar(const char* barName);
int TwDeleteBar(TwBar* bar);
int TwDeleteAllBars();
// "<bar>[/<variable>] key=value key='quoted value' ...": sets parameters as
// TwSetParam does with text values. Bar keys: label, color 'r g b',
// position 'x y', size 'w h', visible, iconified, refresh. Variable keys:
// label, group, step, readonly, visible. Quotes are ', " or `.
int TwDefine(const char* def);

// ---- types
// Defines (or redefines: same name, same type number, new list) an
// enumeration. The list is shown in the order given; it may be empty.
TwType TwDefineEnum(const char* name, const TwEnumVal* enumValues, unsigned int nbValues);
TwType TwDefineStruct(const char* name, const TwStructMember* structMembers, unsigned int nbMembers, size_t structSize,
                      TwSummaryCallback summaryCallback, void* summaryClientData);

// ---- variables (names are unique on a bar; a second one is refused)
int TwAddVarRW(TwBar* bar, const char* name, TwType type, void* var, const char* def);
int TwAddVarRO(TwBar* bar, const char* name, TwType type, const void* var, const char* def);
// A null setCallback makes the variable read-only.
int TwAddVarCB(TwBar* bar, const char* name, TwType type, TwSetVarCallback setCallback, TwGetVarCallback getCallback,
               void* clientData, const char* def);
// A separator; the name may be null (then it cannot be addressed).
int TwAddSeparator(TwBar* bar, const char* name, const char* def);
int TwRemoveVar(TwBar* bar, const char* name);
// Removes every variable, separator and group of the bar.
int TwRemoveAllVars(TwBar* bar);

// Sets a parameter of the bar (varName null), of a variable, of a struct
// variable's member ("<var>.<member>") or of a group (any other name: the
// group is made on first use). Group keys: label, group (its parent group;
// a nesting that would make a cycle is refused), opened.
int TwSetParam(TwBar* bar, const char* varName, const char* paramName, TwParamValueType paramValueType,
               unsigned int inValueCount, const void* inValues);

// Replaces the library-owned string in *destinationPtr by a copy of source
// (null gives ""), for the get callbacks of TW_TYPE_CDSTRING variables.
void TwCopyCDStringToLibrary(char** destinationPtr, const char* sourceString);

// ---- inspection, for tools and tests: what a bar holds and the same read
// and write paths that drawing and an on-screen edit take.
namespace devbar {

struct EntryInfo {
    std::string name;  // empty for an unnamed separator
    int type = TW_TYPE_UNDEF;
    bool separator = false;
    bool callback = false;  // a CB variable (else RW, RO or a separator)
    bool readOnly = false;
    std::string label;                                       // as shown (the name when no label was set)
    std::string group;                                       // the group the entry sits in, empty at top level
    float step = 0;                                          // 0: the default for the type
    std::vector<std::pair<std::string, float>> memberSteps;  // struct members with a step of their own
};

struct GroupInfo {
    std::string name;
    std::string label;   // as shown (the name when no label was set)
    std::string parent;  // empty at top level
    bool opened = true;
};

struct BarInfo {
    std::string name;
    std::string label;
    bool visible = true;
    bool iconified = false;
    float refresh = 0.2f;  // seconds between two reads of a callback variable
    int color[3] = {0, 0, 0};
    bool hasColor = false;
    int position[2] = {0, 0};
    bool hasPosition = false;
    int size[2] = {0, 0};
    bool hasSize = false;
    std::vector<EntryInfo> entries;  // in the order added
    std::vector<GroupInfo> groups;   // in the order first named
};

TwBar* findBar(const std::string& name);
std::vector<std::string> barNames();  // in the order made
bool describeBar(const TwBar* bar, BarInfo& out);
// A defined enum or struct type by name; TW_TYPE_UNDEF when there is none.
TwType findType(const std::string& name);
std::vector<std::pair<int, std::string>> enumValues(TwType type);
// The byte size of a value of the type (a char* for TW_TYPE_CDSTRING); 0
// for an unknown type.
size_t typeSize(TwType type);
// Reads a variable as drawing does (through its address or get callback)
// into value, which must hold typeSize(type) bytes; a TW_TYPE_CDSTRING
// variable yields its text in *text instead. False when there is no such
// variable.
bool readVar(TwBar* bar, const std::string& name, void* value, std::string* text = nullptr);
// Writes a variable as an on-screen edit does (its address or set
// callback), the value in the set callback's form. False when there is no
// such variable or it is read-only.
bool editVar(TwBar* bar, const std::string& name, const void* value);
// True while TwInit has been called and TwTerminate not since.
bool isInitialised();

}  // namespace devbar
