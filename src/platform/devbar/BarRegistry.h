#pragma once

#include "platform/devbar/BarTypeTable.h"
#include "platform/devbar/DevBar.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Everything the developer bars hold, without any drawing: bars by name,
// their variables, separators and groups, the enum and struct types (kept
// in a BarTypeTable), the parameters and the definition strings. The
// drawing back end walks it and reads and writes values through it.
class BarRegistry {
public:
    using Member = BarTypeTable::Member;
    using TypeDef = BarTypeTable::TypeDef;
    struct Var {
        uint64_t serial = 0;  // unique for the library's life (drawing ids, edit buffers)
        std::string name;
        TwType type = TW_TYPE_UNDEF;
        bool separator = false;
        bool removed = false;  // removed while drawing; erased when the draw ends
        void* address = nullptr;
        bool readOnly = false;
        TwSetVarCallback setCallback = nullptr;
        TwGetVarCallback getCallback = nullptr;
        void* clientData = nullptr;
        std::string label;
        std::string group;
        float step = 0;
        std::map<std::string, float> memberSteps;
        bool visible = true;
        // The value as last read, refreshed by drawing as the bar's
        // "refresh" asks. A CD-string's library copy lives in cdString.
        std::vector<unsigned char> cache;
        char* cdString = nullptr;
        double lastRead = -1e30;
        ~Var();
    };
    struct Group {
        std::string name;
        std::string label;
        std::string parent;
        bool opened = true;
    };
    struct Bar {
        uint64_t id = 0;
        std::string name;
        std::string label;
        bool removed = false;
        bool visible = true;
        bool iconified = false;
        float refresh = 0.2f;
        int color[3] = {0, 0, 0};
        bool hasColor = false;
        int position[2] = {0, 0};
        bool hasPosition = false;
        int size[2] = {0, 0};
        bool hasSize = false;
        // Set when a parameter changed what the screen shows of the bar's
        // window (position, size, fold); drawing applies it once.
        bool placementDirty = true;
        std::vector<std::unique_ptr<Var>> vars;
        std::vector<Group> groups;
        Var* findVar(const std::string& name);
        Group* findGroup(const std::string& name);
    };

    static BarRegistry& instance();

    // ---- bars
    TwBar* newBar(const std::string& name);
    bool deleteBar(TwBar* handle);
    void deleteAllBars();
    Bar* resolve(const TwBar* handle);
    Bar* findBar(const std::string& name);
    TwBar* handleOf(const Bar& bar) const;
    const std::vector<std::unique_ptr<Bar>>& allBars() const { return bars; }

    // ---- types
    TwType defineEnum(const std::string& name, const TwEnumVal* values, unsigned count);
    TwType defineStruct(const std::string& name, const TwStructMember* members, unsigned count, size_t size);
    const TypeDef* typeDef(TwType type) const { return types.typeDef(type); }
    TwType findType(const std::string& name) const { return types.findType(name); }
    size_t typeSize(TwType type) const { return types.typeSize(type); }
    bool isKnownType(TwType type) const { return types.isKnownType(type); }

    // ---- variables
    // Where a variable's value lives: an address, or a pair of callbacks.
    struct Source {
        void* address = nullptr;
        bool readOnly = false;
        TwSetVarCallback setCallback = nullptr;
        TwGetVarCallback getCallback = nullptr;
        void* clientData = nullptr;
        bool separator = false;  // its type is then TW_TYPE_UNDEF
    };
    Var* addVar(TwBar* handle, const char* name, TwType type, const Source& source, const char* def);
    bool removeVar(TwBar* handle, const std::string& name);
    bool removeAllVars(TwBar* handle);

    // ---- parameters
    // A parameter value in both forms: the text and the numbers in it.
    struct ParamValue {
        std::string text;
        std::vector<double> numbers;
    };
    static bool toParamValue(TwParamValueType type, unsigned count, const void* values, ParamValue& out);
    bool setParam(TwBar* handle, const char* varName, const std::string& key, const ParamValue& value);
    bool define(const std::string& def);

    // ---- values
    // Reads the variable's value into its cache (through the address or the
    // get callback); the cache then holds typeSize(type) bytes.
    void refresh(Var& var, double now);
    // Writes a value in the set callback's form; false for a read-only
    // variable.
    bool edit(Var& var, const void* value);

    // ---- drawing support
    // While drawing, removals only mark what they remove; endDrawing erases it.
    void beginDrawing() { drawing = true; }
    void endDrawing();
    bool isDrawing() const { return drawing; }

    void clear();
    void setError(const std::string& text) { lastError = text; }
    const std::string& error() const { return lastError; }

    bool initialised = false;

private:
    bool setBarParam(Bar& bar, const std::string& key, const ParamValue& value);
    bool setVarParam(Bar& bar, Var& var, const std::string& member, const std::string& key, const ParamValue& value);
    bool setGroupParam(Bar& bar, const std::string& group, const std::string& key, const ParamValue& value);
    Group& groupNamed(Bar& bar, const std::string& name);
    bool applyDefinitions(Bar& bar, Var* var, const std::string& text);

    std::vector<std::unique_ptr<Bar>> bars;
    BarTypeTable types;
    uint64_t nextBarId = 1;
    uint64_t nextVarSerial = 1;
    bool drawing = false;
    std::string lastError;
};
