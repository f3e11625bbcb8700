// Property maps: keys in insertion order, each holding one or more values of
// one type. Node and frame values are references of the map's own.
#include "internal.h"

#include <cstring>
#include <new>

namespace standin::detail {
namespace {

using Entry = VSMap::Entry;

// Takes a const map and casts the const away, so readers and writers share one null check. fatal
// does not return, so the result is non-null and can be used directly in an expression.
VSMap *checkedMap(const VSMap *map, const char *caller) {
    if (!map)
        fatal(std::string(caller) + ": null map");
    return const_cast<VSMap *>(map);
}

const char *checkedKey(const char *key, const char *caller) {
    if (!key)
        fatal(std::string(caller) + ": null key");
    return key;
}

// Linear scan with an exact, case-sensitive match; null when the key is absent. The pointer goes
// into the entries vector, so adding or erasing a key can leave it dangling. Use it before the
// next such change.
Entry *findEntry(const VSMap *map, const char *key) {
    for (const Entry &e : map->entries)
        if (e.key == key)
            return const_cast<Entry *>(&e);
    return nullptr;
}

// Gives back the references this entry owns. The vectors hold raw pointers, so destroying an Entry
// releases nothing by itself and this must run first. Emptying the lists afterwards makes a second
// call harmless. Key, type and plain values stay as they are.
void releaseEntry(Entry &e) {
    for (VSNodeRef *ref : e.nodes)
        releaseNodeRef(ref, "freeMap");
    for (const VSFrameRef *ref : e.frames)
        releaseFrameRef(ref, "freeMap");
    e.nodes.clear();
    e.frames.clear();
}

void eraseEntry(VSMap *map, Entry *e) {
    releaseEntry(*e);
    // The pointer difference is the entry's index, so e must point into this map. With keys a, b,
    // c, erasing b gives index 1, and c moves from index 2 to 1 with the order otherwise kept.
    map->entries.erase(map->entries.begin() + (e - map->entries.data()));
}

const char *errorName(int error) {
    switch (error) {
    case peUnset: return "the key is not set";
    case peType: return "the key holds another type";
    case peIndex: return "the index is out of range";
    }
    return "unknown error";
}

// Looks up one element, setting *error or aborting like the real host when
// the caller gave no place for the error.
const Entry *lookup(const VSMap *map, const char *key, int index, char type, int *error, const char *caller) {
    checkedMap(map, caller);
    checkedKey(key, caller);
    // The checks run from key to type to index, so a missing key reports peUnset whatever type or
    // index was asked for. Code 0 means success.
    int code = 0;
    const Entry *e = findEntry(map, key);
    if (!e)
        code = peUnset;
    else if (e->type != type)
        code = peType;
    else if (index < 0 || index >= e->size())
        code = peIndex;
    // Written on success too, as 0, so the caller need not clear it beforehand.
    if (error)
        *error = code;
    else if (code)
        fatal(std::string(caller) + ": property read of \"" + key + "\" index " + std::to_string(index) + " failed (" +
              errorName(code) + ") and no error output was given");
    return code ? nullptr : e;
}

// The entry to append or write to, or null when the mode does not allow it
// (appending or touching another type).
Entry *entryForSet(VSMap *map, const char *key, char type, int append, const char *caller) {
    checkedMap(map, caller);
    checkedKey(key, caller);
    if (append != paReplace && append != paAppend && append != paTouch)
        fatal(std::string(caller) + ": invalid append mode " + std::to_string(append));
    Entry *e = findEntry(map, key);
    // Replacing works whatever type the key held before. The entry is reset in place, so the key
    // keeps its position in the insertion order.
    if (e && append == paReplace) {
        releaseEntry(*e);
        // The key is copied into a fresh entry before the old one is overwritten, so key may point
        // at this very entry's own name, as propGetKey returns it.
        Entry fresh;
        fresh.key = key;
        fresh.type = type;
        *e = std::move(fresh);
        return e;
    }
    // Only append and touch get here. Appending an integer to a float key gives null, which the
    // setters turn into 1.
    if (e)
        return e->type == type ? e : nullptr;
    // An absent key is created in every mode. After paTouch it has a type but no elements:
    // propNumElements gives 0 and reading index 0 fails with peIndex.
    map->entries.emplace_back();
    map->entries.back().key = key;
    map->entries.back().type = type;
    return &map->entries.back();
}

VSMap *VS_CC createMap() noexcept { return new (std::nothrow) VSMap; }

// Null is accepted here, while the other map functions abort on it. The contents are cleared
// before the delete because the map's destructor would not release its node and frame references.
void VS_CC freeMap(VSMap *map) noexcept {
    if (!map)
        return;
    clearMapContents(map);
    delete map;
}

void VS_CC clearMap(VSMap *map) noexcept { clearMapContents(checkedMap(map, "clearMap")); }

// An error replaces everything in the map: all keys go, and their references are released. The
// flag is set after the clearing, which resets it.
void VS_CC setError(VSMap *map, const char *message) noexcept {
    checkedMap(map, "setError");
    clearMapContents(map);
    map->hasError = true;  // without its text if that cannot be stored
    guarded("setError", [&] { map->error = message ? message : "Error: no error message given"; });
}

// Null means no error. Otherwise the text belongs to the map and lasts only until the error is
// changed or cleared, or the map is freed.
const char *VS_CC getError(const VSMap *map) noexcept {
    checkedMap(map, "getError");
    return map->hasError ? map->error.c_str() : nullptr;
}

int VS_CC propNumKeys(const VSMap *map) noexcept { return static_cast<int>(checkedMap(map, "propNumKeys")->entries.size()); }

// An index outside 0 to propNumKeys - 1 aborts, as there is no error output. The pointer is the
// map's own and may die when a key is added or removed, since that can move the entries.
const char *VS_CC propGetKey(const VSMap *map, int index) noexcept {
    checkedMap(map, "propGetKey");
    if (index < 0 || index >= static_cast<int>(map->entries.size()))
        fatal("propGetKey: index " + std::to_string(index) + " is out of range");
    return map->entries[index].key.c_str();
}

// Tells an absent key (-1) from one that was only touched or set from an empty array (0).
int VS_CC propNumElements(const VSMap *map, const char *key) noexcept {
    const Entry *e = findEntry(checkedMap(map, "propNumElements"), checkedKey(key, "propNumElements"));
    return e ? e->size() : -1;
}

char VS_CC propGetType(const VSMap *map, const char *key) noexcept {
    const Entry *e = findEntry(checkedMap(map, "propGetType"), checkedKey(key, "propGetType"));
    return e ? e->type : static_cast<char>(ptUnset);
}

int64_t VS_CC propGetInt(const VSMap *map, const char *key, int index, int *error) noexcept {
    const Entry *e = lookup(map, key, index, ptInt, error, "propGetInt");
    return e ? e->ints[index] : 0;
}

double VS_CC propGetFloat(const VSMap *map, const char *key, int index, int *error) noexcept {
    const Entry *e = lookup(map, key, index, ptFloat, error, "propGetFloat");
    return e ? e->floats[index] : 0.0;
}

// The bytes belong to the map. They are followed by a terminating zero but may contain zeros
// themselves, so binary data needs the length from propGetDataSize.
const char *VS_CC propGetData(const VSMap *map, const char *key, int index, int *error) noexcept {
    const Entry *e = lookup(map, key, index, ptData, error, "propGetData");
    return e ? e->data[index].c_str() : nullptr;
}

int VS_CC propGetDataSize(const VSMap *map, const char *key, int index, int *error) noexcept {
    const Entry *e = lookup(map, key, index, ptData, error, "propGetDataSize");
    return e ? static_cast<int>(e->data[index].size()) : -1;
}

// Gives the caller a new reference to the node, not the map's own, so the caller must release it
// and may keep it after the map is gone. If it cannot be made, the result is null although lookup
// has set *error to 0.
VSNodeRef *VS_CC propGetNode(const VSMap *map, const char *key, int index, int *error) noexcept {
    const Entry *e = lookup(map, key, index, ptNode, error, "propGetNode");
    return e ? guarded("propGetNode", static_cast<VSNodeRef *>(nullptr),
                       [&] { return newNodeRef(nodeOf(e->nodes[index], "propGetNode")); })
             : nullptr;
}

// Works like propGetNode: the caller owns the reference returned, and the map keeps its own.
const VSFrameRef *VS_CC propGetFrame(const VSMap *map, const char *key, int index, int *error) noexcept {
    const Entry *e = lookup(map, key, index, ptFrame, error, "propGetFrame");
    return e ? guarded("propGetFrame", static_cast<const VSFrameRef *>(nullptr),
                       [&] { return static_cast<const VSFrameRef *>(newFrameRef(frameOf(e->frames[index], "propGetFrame"))); })
             : nullptr;
}

// Looks up element 0 to check key and type, so an existing but empty array gives null with
// peIndex. The pointer goes into the map's storage, and its length comes from propNumElements.
const int64_t *VS_CC propGetIntArray(const VSMap *map, const char *key, int *error) noexcept {
    const Entry *e = lookup(map, key, 0, ptInt, error, "propGetIntArray");
    return e ? e->ints.data() : nullptr;
}

const double *VS_CC propGetFloatArray(const VSMap *map, const char *key, int *error) noexcept {
    const Entry *e = lookup(map, key, 0, ptFloat, error, "propGetFloatArray");
    return e ? e->floats.data() : nullptr;
}

// Gives 1 when a key was removed and 0 when there was none.
int VS_CC propDeleteKey(VSMap *map, const char *key) noexcept {
    Entry *e = findEntry(checkedMap(map, "propDeleteKey"), checkedKey(key, "propDeleteKey"));
    if (!e)
        return 0;
    eraseEntry(map, e);
    return 1;
}

// The setters give 1 when the mode does not allow the value, and also when
// there is no memory to store it.
int VS_CC propSetInt(VSMap *map, const char *key, int64_t value, int append) noexcept {
    return guarded("propSetInt", 1, [&] {
        Entry *e = entryForSet(map, key, ptInt, append, "propSetInt");
        if (!e)
            return 1;
        // Touching leaves existing values alone and ignores value. With paReplace, entryForSet has
        // already dropped the old values, so a push that runs out of memory leaves the key present
        // but empty.
        if (append != paTouch)
            e->ints.push_back(value);
        return 0;
    });
}

int VS_CC propSetFloat(VSMap *map, const char *key, double value, int append) noexcept {
    return guarded("propSetFloat", 1, [&] {
        Entry *e = entryForSet(map, key, ptFloat, append, "propSetFloat");
        if (!e)
            return 1;
        if (append != paTouch)
            e->floats.push_back(value);
        return 0;
    });
}

int VS_CC propSetData(VSMap *map, const char *key, const char *data, int size, int append) noexcept {
    if (append != paTouch && !data)
        fatal("propSetData: null data");
    return guarded("propSetData", 1, [&] {
        Entry *e = entryForSet(map, key, ptData, append, "propSetData");
        if (!e)
            return 1;
        // A negative size means zero-terminated text: "abc" with -1 stores 3 bytes. Any other size
        // is taken literally, so zeros inside are kept and 0 stores an empty string, which still
        // counts as one element.
        if (append != paTouch)
            e->data.emplace_back(data, size < 0 ? std::strlen(data) : static_cast<size_t>(size));
        return 0;
    });
}

// Stores a reference of the map's own, already taken: on any failure the
// reference is released again.
template <typename Ref, typename Release>
int storeReference(VSMap *map, const char *key, char type, int append, Ref ref, std::vector<Ref> Entry::*values,
                   Release release, const char *caller) noexcept {
    int result = guarded(caller, 1, [&] {
        Entry *e = entryForSet(map, key, type, append, caller);
        if (!e)
            return 1;
        // ref is null only for paTouch, which creates or checks the key without storing anything.
        if (ref)
            (e->*values).push_back(ref);
        return 0;
    });
    // Covers both a refused mode and an exception. In either case the push did not happen, so the
    // reference is released exactly once; after success the map owns it.
    if (result && ref)
        release(ref, caller);
    return result;
}

// The new reference is taken before an old value is released, so replacing
// a value with another reference to the same node or frame keeps it alive.
int VS_CC propSetNode(VSMap *map, const char *key, VSNodeRef *node, int append) noexcept {
    VSNodeRef *ref = nullptr;
    // For paTouch the node argument is never looked at, so it may be null.
    if (append != paTouch) {
        VSNode *target = nodeOf(node, "propSetNode");
        ref = guarded("propSetNode", static_cast<VSNodeRef *>(nullptr), [&] { return newNodeRef(target); });
        if (!ref)
            return 1;
    }
    return storeReference(map, key, ptNode, append, ref, &Entry::nodes, releaseNodeRef, "propSetNode");
}

int VS_CC propSetFrame(VSMap *map, const char *key, const VSFrameRef *frame, int append) noexcept {
    const VSFrameRef *ref = nullptr;
    // As in propSetNode, the frame is ignored for paTouch, and the new reference exists before
    // entryForSet can release the old one.
    if (append != paTouch) {
        Frame *target = frameOf(frame, "propSetFrame");
        ref = guarded("propSetFrame", static_cast<const VSFrameRef *>(nullptr), [&] { return newFrameRef(target); });
        if (!ref)
            return 1;
    }
    return storeReference(map, key, ptFrame, append, ref, &Entry::frames, releaseFrameRef, "propSetFrame");
}

int VS_CC propSetIntArray(VSMap *map, const char *key, const int64_t *values, int size) noexcept {
    if (size < 0 || (size > 0 && !values))
        fatal("propSetIntArray: invalid array");
    return guarded("propSetIntArray", 1, [&] {
        // paReplace never yields null, so the result needs no check. A size of 0, even with null
        // values, leaves the key set with no elements.
        Entry *e = entryForSet(map, key, ptInt, paReplace, "propSetIntArray");
        e->ints.assign(values, values + size);
        return 0;
    });
}

int VS_CC propSetFloatArray(VSMap *map, const char *key, const double *values, int size) noexcept {
    if (size < 0 || (size > 0 && !values))
        fatal("propSetFloatArray: invalid array");
    return guarded("propSetFloatArray", 1, [&] {
        Entry *e = entryForSet(map, key, ptFloat, paReplace, "propSetFloatArray");
        e->floats.assign(values, values + size);
        return 0;
    });
}

}  // namespace

// Empties the map but keeps the map object usable. References are released before the entries are
// dropped, as their pointers would otherwise be lost. The error state is reset as well.
void clearMapContents(VSMap *map) noexcept {
    for (Entry &e : map->entries)
        releaseEntry(e);
    map->entries.clear();
    map->hasError = false;
    map->error.clear();
}

// Replaces what dst held, including its error state, and keeps the key order of src. It can throw
// when memory runs out, so a caller that must not throw has to guard it.
void copyMapContents(const VSMap *src, VSMap *dst) {
    clearMapContents(dst);
    dst->hasError = src->hasError;
    dst->error = src->error;
    for (const Entry &e : src->entries) {
        Entry copy;
        copy.key = e.key;
        copy.type = e.type;
        copy.ints = e.ints;
        copy.floats = e.floats;
        copy.data = e.data;
        // Copying the pointers alone would make both maps release the same reference. Each copied
        // value therefore gets a new reference to the same node or frame.
        for (VSNodeRef *ref : e.nodes)
            copy.nodes.push_back(newNodeRef(nodeOf(ref, "copyFrameProps")));
        for (const VSFrameRef *ref : e.frames)
            copy.frames.push_back(newFrameRef(frameOf(ref, "copyFrameProps")));
        dst->entries.push_back(std::move(copy));
    }
}

// The functions above have internal linkage, so this table is how they are reached from outside.
// Only the map entries are set; the rest of api is left as it was.
void installMapApi(VSAPI &api) {
    api.createMap = createMap;
    api.freeMap = freeMap;
    api.clearMap = clearMap;
    api.setError = setError;
    api.getError = getError;
    api.propNumKeys = propNumKeys;
    api.propGetKey = propGetKey;
    api.propNumElements = propNumElements;
    api.propGetType = propGetType;
    api.propGetInt = propGetInt;
    api.propGetFloat = propGetFloat;
    api.propGetData = propGetData;
    api.propGetDataSize = propGetDataSize;
    api.propGetNode = propGetNode;
    api.propGetFrame = propGetFrame;
    api.propGetIntArray = propGetIntArray;
    api.propGetFloatArray = propGetFloatArray;
    api.propDeleteKey = propDeleteKey;
    api.propSetInt = propSetInt;
    api.propSetFloat = propSetFloat;
    api.propSetData = propSetData;
    api.propSetNode = propSetNode;
    api.propSetFrame = propSetFrame;
    api.propSetIntArray = propSetIntArray;
    api.propSetFloatArray = propSetFloatArray;
}

}  // namespace standin::detail

// Only the vector matching type counts. The result is in elements, not bytes: two strings of 10
// bytes give 2. An entry whose type is still unset gives 0, so every index into it is out of
// range.
int VSMap::Entry::size() const {
    switch (type) {
    case ptInt: return static_cast<int>(ints.size());
    case ptFloat: return static_cast<int>(floats.size());
    case ptData: return static_cast<int>(data.size());
    case ptNode: return static_cast<int>(nodes.size());
    case ptFrame: return static_cast<int>(frames.size());
    }
    return 0;
}
