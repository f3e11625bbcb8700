// Property maps: keys in insertion order, each holding one or more values of
// one type. Node and frame values are references of the map's own. The API 3
// face and the API 4 face share the functions here; `caller` names the
// function of the face a message is about.
#include "internal.h"

#include <cstring>
#include <new>

namespace standin::detail {
namespace {

using Entry = VSMap::Entry;

// Data set through API 3 carries no type hint.
constexpr int kHintUnknown = -1;

// Gate that both faces pass a map through before using it. A null map ends in fatal() with the
// caller's name in the message. Constness is dropped so that readers and writers can share this
// one check; functions that take a const map must still not change it.
VSMap *checkedMap(const VSMap *map, const char *caller) {
    if (!map)
        fatal(std::string(caller) + ": null map");
    return const_cast<VSMap *>(map);
}

// Keys get the same treatment as maps: null is fatal, and the pointer comes back unchanged so the
// check can sit inside a call's argument list. An empty key is accepted.
const char *checkedKey(const char *key, const char *caller) {
    if (!key)
        fatal(std::string(caller) + ": null key");
    return key;
}

// Linear scan in insertion order; the compare is by content, so key need not be the stored
// pointer. The result points into map->entries and goes stale as soon as an entry is added or
// erased, so use it before changing the vector. Callers holding a const map must only read through
// it.
Entry *findEntry(const VSMap *map, const char *key) {
    for (const Entry &e : map->entries)
        if (e.key == key)
            return const_cast<Entry *>(&e);
    return nullptr;
}

// Gives back the references an entry owns. Entry has no destructor that does so, therefore this
// has to run before an entry is erased, overwritten or destroyed, or its nodes and frames would
// stay referenced. Numbers and data need no such care. The messages name freeMap whichever
// operation got here.
void releaseEntry(Entry &e) {
    for (VSNodeRef *ref : e.nodes)
        releaseNodeRef(ref, "freeMap");
    for (const VSFrameRef *ref : e.frames)
        releaseFrameRef(ref, "freeMap");
    // Emptied so that the entry, which may live on for a moment, no longer lists references it has
    // given up; a second release of the same entry then does nothing.
    e.nodes.clear();
    e.frames.clear();
}

// e must point into map->entries, since its position is worked out by pointer subtraction. The
// entries after it move down one place, which keeps the insertion order but shifts their indices
// for keyAt and invalidates pointers to them.
void eraseEntry(VSMap *map, Entry *e) {
    releaseEntry(*e);
    map->entries.erase(map->entries.begin() + (e - map->entries.data()));
}

// Wording for the abort message in lookup; codes that go back through an error output are not
// turned into text.
const char *errorName(int error) {
    switch (error) {
    case peUnset: return "the key is not set";
    case peType: return "the key holds another type";
    case peIndex: return "the index is out of range";
    case bridge::kMapHoldsError: return "the map holds an error";
    }
    return "unknown error";
}

// Looks up one element, setting *error or aborting like the real host when
// the caller gave no place for the error. Through API 4 a map that holds an
// error has no elements.
const Entry *lookup(const VSMap *map, const char *key, int index, char type, int *error, const char *caller,
                    bool errorHidesValues = false) {
    checkedMap(map, caller);
    checkedKey(key, caller);
    int code = 0;
    const Entry *e = findEntry(map, key);
    // The order of the tests matters: e must be known to exist before its type is read, and the
    // type must match before size() says anything about the vector the caller will index. With
    // ints {5, 7} under a key, index 1 succeeds, index 2 gives peIndex, and a float read gives
    // peType whatever the index.
    if (errorHidesValues && map->hasError)
        code = bridge::kMapHoldsError;
    else if (!e)
        code = peUnset;
    else if (e->type != type)
        code = peType;
    else if (index < 0 || index >= e->size())
        code = peIndex;
    // Written on success too, as 0, so the caller need not initialise it.
    if (error)
        *error = code;
    else if (code)
        fatal(std::string(caller) + ": property read of \"" + key + "\" index " + std::to_string(index) + " failed (" +
              errorName(code) + ") and no error output was given");
    // A non-null result promises that the type matches and that index is valid, which is why the
    // getters index the entry's vector without another check.
    return code ? nullptr : e;
}

// Runs before anything is touched, so a bad mode never leaves a half-changed map. The API 3
// setters pass touchAllowed as true and the API 4 ones as false, which makes paTouch fatal there.
void checkAppendMode(int append, bool touchAllowed, const char *caller) {
    if (append != paReplace && append != paAppend && !(touchAllowed && append == paTouch))
        fatal(std::string(caller) + ": invalid append mode " + std::to_string(append));
}

// The entry to append or write to, or null when the mode does not allow it
// (appending or touching another type).
Entry *entryForSet(VSMap *map, const char *key, char type, int append, const char *caller) {
    // Callers run this inside guarded(), because copying the key or growing the vector can throw
    // while the setters themselves are noexcept.
    checkedMap(map, caller);
    checkedKey(key, caller);
    Entry *e = findEntry(map, key);
    // Replacing ignores the old type, so an int key can become a data key. The entry is reused in
    // place, and the key therefore keeps its position in the insertion order.
    if (e && append == paReplace) {
        releaseEntry(*e);
        Entry fresh;
        // Copied before the entry is overwritten, so key may be the very string this entry holds,
        // as handed out by keyAt.
        fresh.key = key;
        fresh.type = type;
        *e = std::move(fresh);
        return e;
    }
    // Only appending and touching get here. Appending 7 to ints {5} gives {5, 7}; appending a
    // float to the same key gives null, and the setter returns 1 with the old value untouched.
    if (e)
        return e->type == type ? e : nullptr;
    // A missing key is created whatever the mode. When touched it stays empty: numElements gives 0
    // for it rather than -1, and reading index 0 gives peIndex. Adding it may move the other
    // entries in memory.
    map->entries.emplace_back();
    map->entries.back().key = key;
    map->entries.back().type = type;
    return &map->entries.back();
}

// An error replaces the whole contents: all entries and their references go first. Values set
// afterwards are stored but leave the error flag standing, and clearing the map removes it.
void setErrorOn(VSMap *map, const char *message, const char *caller) noexcept {
    checkedMap(map, caller);
    clearMapContents(map);
    // Set outside guarded(), so the map counts as failed even when storing the text throws;
    // getError then returns an empty string instead of null.
    map->hasError = true;  // without its text if that cannot be stored
    guarded(caller, [&] { map->error = message ? message : "Error: no error message given"; });
}

// The returned text belongs to the map. Adding, replacing or deleting a key may move or destroy
// it, so a caller that changes the map while walking its keys must copy the text first. Valid
// indices run from 0 to the number of keys minus 1, and anything else is fatal.
const char *keyAt(const VSMap *map, int index, const char *caller) noexcept {
    checkedMap(map, caller);
    if (index < 0 || index >= static_cast<int>(map->entries.size()))
        fatal(std::string(caller) + ": index " + std::to_string(index) + " is out of range");
    return map->entries[index].key.c_str();
}

// Gives 1 when a key was removed and 0 when there was none, so deleting an absent key is harmless.
int deleteKey(VSMap *map, const char *key, const char *caller) noexcept {
    Entry *e = findEntry(checkedMap(map, caller), checkedKey(key, caller));
    if (!e)
        return 0;
    eraseEntry(map, e);
    return 1;
}

// Tells an absent key (-1) from one that exists without values (0), which touching, setEmpty or an
// empty array can leave behind.
int numElements(const VSMap *map, const char *key, const char *caller) noexcept {
    const Entry *e = findEntry(checkedMap(map, caller), checkedKey(key, caller));
    return e ? e->size() : -1;
}

char typeOf(const VSMap *map, const char *key, const char *caller) noexcept {
    const Entry *e = findEntry(checkedMap(map, caller), checkedKey(key, caller));
    return e ? e->type : static_cast<char>(ptUnset);
}

// The setters give 1 when the mode does not allow the value, and also when
// there is no memory to store it.
template <typename T>
int setValue(VSMap *map, const char *key, char type, std::vector<T> Entry::*values, const T &value, int append,
             bool touchAllowed, const char *caller) noexcept {
    // Kept outside guarded() like the other argument checks: a wrong mode is fatal, whereas a type
    // conflict or lack of memory is reported through the return value.
    checkAppendMode(append, touchAllowed, caller);
    return guarded(caller, 1, [&] {
        Entry *e = entryForSet(map, key, type, append, caller);
        if (!e)
            return 1;
        // Touching ends with the entry existing under the right type, and the value passed in is
        // ignored.
        if (append != paTouch)
            (e->*values).push_back(value);
        return 0;
    });
}

// Data values are byte strings of a given length. A negative size means the text is
// zero-terminated and measured here: "abc" with -1 stores 3 bytes, with 2 it stores "ab". With
// size 0 an empty value is stored, which still counts as one element. Null data is accepted only
// when touching.
int setData(VSMap *map, const char *key, const char *data, int size, int hint, int append, bool touchAllowed,
            const char *caller) noexcept {
    checkAppendMode(append, touchAllowed, caller);
    if (append != paTouch && !data)
        fatal(std::string(caller) + ": null data");
    return guarded(caller, 1, [&] {
        Entry *e = entryForSet(map, key, ptData, append, caller);
        if (!e)
            return 1;
        if (append != paTouch) {
            e->data.emplace_back(data, size < 0 ? std::strlen(data) : static_cast<size_t>(size));
            // data and dataHints must grow together, because getDataHint indexes the hints with an
            // index that was checked against the number of data values.
            e->dataHints.push_back(hint);
        }
        return 0;
    });
}

// Stores a reference of the map's own, already taken: on any failure the
// reference is released again.
template <typename Ref, typename Release>
int storeReference(VSMap *map, const char *key, char type, int append, Ref ref, std::vector<Ref> Entry::*values,
                   Release release, const char *caller) noexcept {
    // The entry's old references are released inside entryForSet, after the caller has already
    // taken ref; that order is what setNode and setFrame rely on.
    int result = guarded(caller, 1, [&] {
        Entry *e = entryForSet(map, key, type, append, caller);
        if (!e)
            return 1;
        // ref is null only when touching. Null is never stored, so the other functions can use the
        // listed references without testing them.
        if (ref)
            (e->*values).push_back(ref);
        return 0;
    });
    // Covers both a type conflict and an exception. For a consumed reference this means that it is
    // used up even when the setter returns 1, so the caller must not free it in either case.
    if (result && ref)
        release(ref, caller);
    return result;
}

// The new reference is taken before an old value is released, so replacing
// a value with another reference to the same node or frame keeps it alive.
// With `consume` the map takes the caller's reference instead of a new one.
int setNode(VSMap *map, const char *key, VSNodeRef *node, int append, bool touchAllowed, bool consume,
            const char *caller) noexcept {
    checkAppendMode(append, touchAllowed, caller);
    VSNodeRef *ref = nullptr;
    if (append != paTouch) {
        VSNode *target = nodeOf(node, caller);
        // The caller's handle has gone through nodeOf before either path, also when it is to be
        // consumed. Without consume the caller keeps its own reference and still has to free it.
        ref = consume ? node : guarded(caller, static_cast<VSNodeRef *>(nullptr), [&] { return newNodeRef(target); });
        if (!ref)
            return 1;
    }
    return storeReference(map, key, ptNode, append, ref, &Entry::nodes, releaseNodeRef, caller);
}

// The frame counterpart of setNode, with the same ownership rules. Only a new reference is made,
// not a new frame, so the map and the caller share one frame and its storage.
int setFrame(VSMap *map, const char *key, const VSFrameRef *frame, int append, bool touchAllowed, bool consume,
             const char *caller) noexcept {
    checkAppendMode(append, touchAllowed, caller);
    const VSFrameRef *ref = nullptr;
    if (append != paTouch) {
        Frame *target = frameOf(frame, caller);
        ref = consume ? frame
                      : guarded(caller, static_cast<const VSFrameRef *>(nullptr),
                                [&] { return static_cast<const VSFrameRef *>(newFrameRef(target)); });
        if (!ref)
            return 1;
    }
    return storeReference(map, key, ptFrame, append, ref, &Entry::frames, releaseFrameRef, caller);
}

// Replaces whatever the key held, of any type, with a copy of the array. Size 0 is valid, even
// with null data, and leaves a key with no elements. entryForSet never gives null for paReplace,
// so its result is used without a test.
template <typename T>
int setArray(VSMap *map, const char *key, char type, std::vector<T> Entry::*values, const T *data, int size,
             const char *caller) noexcept {
    if (size < 0 || (size > 0 && !data))
        fatal(std::string(caller) + ": invalid array");
    return guarded(caller, 1, [&] {
        Entry *e = entryForSet(map, key, type, paReplace, caller);
        (e->*values).assign(data, data + size);
        return 0;
    });
}

// The API 3 face.

VSMap *VS_CC createMap() noexcept { return new (std::nothrow) VSMap; }

// Unlike the other map functions this one accepts null and does nothing. The contents are cleared
// before the delete because destroying the entries would not release the node and frame references
// they list.
void VS_CC freeMap(VSMap *map) noexcept {
    if (!map)
        return;
    clearMapContents(map);
    delete map;
}

void VS_CC clearMap(VSMap *map) noexcept { clearMapContents(checkedMap(map, "clearMap")); }

void VS_CC setError(VSMap *map, const char *message) noexcept { setErrorOn(map, message, "setError"); }

// Null means that the map holds no error. The text is the map's own and lasts until the error is
// set again or the map is cleared or freed.
const char *VS_CC getError(const VSMap *map) noexcept {
    checkedMap(map, "getError");
    return map->hasError ? map->error.c_str() : nullptr;
}

int VS_CC propNumKeys(const VSMap *map) noexcept { return static_cast<int>(checkedMap(map, "propNumKeys")->entries.size()); }

const char *VS_CC propGetKey(const VSMap *map, int index) noexcept { return keyAt(map, index, "propGetKey"); }

int VS_CC propNumElements(const VSMap *map, const char *key) noexcept { return numElements(map, key, "propNumElements"); }

char VS_CC propGetType(const VSMap *map, const char *key) noexcept { return typeOf(map, key, "propGetType"); }

// The API 3 getters leave errorHidesValues at false, so values added after an error was set can
// still be read here. On failure the result is 0, which is also a possible value; only the error
// output tells the two apart.
int64_t VS_CC propGetInt(const VSMap *map, const char *key, int index, int *error) noexcept {
    const Entry *e = lookup(map, key, index, ptInt, error, "propGetInt");
    return e ? e->ints[index] : 0;
}

double VS_CC propGetFloat(const VSMap *map, const char *key, int index, int *error) noexcept {
    const Entry *e = lookup(map, key, index, ptFloat, error, "propGetFloat");
    return e ? e->floats[index] : 0.0;
}

// The pointer goes to the map's own string, which is zero-terminated but may also contain zero
// bytes; the length has to come from propGetDataSize. It is valid only until the map changes.
const char *VS_CC propGetData(const VSMap *map, const char *key, int index, int *error) noexcept {
    const Entry *e = lookup(map, key, index, ptData, error, "propGetData");
    return e ? e->data[index].c_str() : nullptr;
}

int VS_CC propGetDataSize(const VSMap *map, const char *key, int index, int *error) noexcept {
    const Entry *e = lookup(map, key, index, ptData, error, "propGetDataSize");
    return e ? static_cast<int>(e->data[index].size()) : -1;
}

// Gives the caller a reference of its own, to be freed by the caller, so the node stays referenced
// when the map is cleared afterwards. e must come from lookup with the same index; a null e, the
// failed lookup, passes through as null.
VSNodeRef *nodeValue(const Entry *e, int index, const char *caller) noexcept {
    return e ? guarded(caller, static_cast<VSNodeRef *>(nullptr),
                       [&] { return newNodeRef(nodeOf(e->nodes[index], caller)); })
             : nullptr;
}

const VSFrameRef *frameValue(const Entry *e, int index, const char *caller) noexcept {
    return e ? guarded(caller, static_cast<const VSFrameRef *>(nullptr),
                       [&] { return static_cast<const VSFrameRef *>(newFrameRef(frameOf(e->frames[index], caller))); })
             : nullptr;
}

VSNodeRef *VS_CC propGetNode(const VSMap *map, const char *key, int index, int *error) noexcept {
    return nodeValue(lookup(map, key, index, ptNode, error, "propGetNode"), index, "propGetNode");
}

const VSFrameRef *VS_CC propGetFrame(const VSMap *map, const char *key, int index, int *error) noexcept {
    return frameValue(lookup(map, key, index, ptFrame, error, "propGetFrame"), index, "propGetFrame");
}

// Looks up index 0, so a key without elements gives null and peIndex rather than an empty array.
// The result points straight into the entry's vector: it must not be freed, and it goes stale when
// the key is changed. The element count comes from propNumElements.
const int64_t *VS_CC propGetIntArray(const VSMap *map, const char *key, int *error) noexcept {
    const Entry *e = lookup(map, key, 0, ptInt, error, "propGetIntArray");
    return e ? e->ints.data() : nullptr;
}

const double *VS_CC propGetFloatArray(const VSMap *map, const char *key, int *error) noexcept {
    const Entry *e = lookup(map, key, 0, ptFloat, error, "propGetFloatArray");
    return e ? e->floats.data() : nullptr;
}

int VS_CC propDeleteKey(VSMap *map, const char *key) noexcept { return deleteKey(map, key, "propDeleteKey"); }

int VS_CC propSetInt(VSMap *map, const char *key, int64_t value, int append) noexcept {
    return setValue(map, key, ptInt, &Entry::ints, value, append, true, "propSetInt");
}

int VS_CC propSetFloat(VSMap *map, const char *key, double value, int append) noexcept {
    return setValue(map, key, ptFloat, &Entry::floats, value, append, true, "propSetFloat");
}

int VS_CC propSetData(VSMap *map, const char *key, const char *data, int size, int append) noexcept {
    return setData(map, key, data, size, kHintUnknown, append, true, "propSetData");
}

int VS_CC propSetNode(VSMap *map, const char *key, VSNodeRef *node, int append) noexcept {
    return setNode(map, key, node, append, true, false, "propSetNode");
}

int VS_CC propSetFrame(VSMap *map, const char *key, const VSFrameRef *frame, int append) noexcept {
    return setFrame(map, key, frame, append, true, false, "propSetFrame");
}

int VS_CC propSetIntArray(VSMap *map, const char *key, const int64_t *values, int size) noexcept {
    return setArray(map, key, ptInt, &Entry::ints, values, size, "propSetIntArray");
}

int VS_CC propSetFloatArray(VSMap *map, const char *key, const double *values, int size) noexcept {
    return setArray(map, key, ptFloat, &Entry::floats, values, size, "propSetFloatArray");
}

// Numbers, data and hints are copied by value, while for nodes and frames new references are
// taken, so that the original and the copy can each be released on their own. May throw.
Entry copyOfEntry(const Entry &e) {
    Entry copy;
    copy.key = e.key;
    copy.type = e.type;
    copy.ints = e.ints;
    copy.floats = e.floats;
    copy.data = e.data;
    copy.dataHints = e.dataHints;
    for (VSNodeRef *ref : e.nodes)
        copy.nodes.push_back(newNodeRef(nodeOf(ref, "copyFrameProps")));
    for (const VSFrameRef *ref : e.frames)
        copy.frames.push_back(newFrameRef(frameOf(ref, "copyFrameProps")));
    return copy;
}

}  // namespace

// Releases the references of every entry before dropping the entries, then removes the error state
// as well, which leaves the map as if newly created.
void clearMapContents(VSMap *map) noexcept {
    for (Entry &e : map->entries)
        releaseEntry(e);
    map->entries.clear();
    map->hasError = false;
    map->error.clear();
}

// dst ends up as an exact copy, including the error state and the order of the keys, whereas the
// API 4 copyMap merges into dst. src and dst must be different maps, because dst is emptied before
// src is read. May throw, so callers need to be ready for that.
void copyMapContents(const VSMap *src, VSMap *dst) {
    clearMapContents(dst);
    dst->hasError = src->hasError;
    dst->error = src->error;
    for (const Entry &e : src->entries)
        dst->entries.push_back(copyOfEntry(e));
}

// Fills only the map entries of the table and leaves the rest alone. A function added to the API 3
// face above can be reached by plug-ins only once it is assigned here.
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

// The API 4 face's way to the same maps: no paTouch, and a map that holds an
// error has no values.
namespace standin::bridge {
namespace {

using detail::record;
using Entry = VSMap::Entry;

// Translates the API 4 type into the character stored in Entry::type; propType below is the
// reverse. A new type needs a case in both, and in Entry::size() if it can hold values.
char typeCode(PropType type) {
    switch (type) {
    case PropType::Int: return ptInt;
    case PropType::Float: return ptFloat;
    case PropType::Data: return ptData;
    case PropType::Function: return ptFunction;
    case PropType::Node: return ptNode;
    case PropType::Frame: return ptFrame;
    case PropType::Unset: break;
    }
    return ptUnset;
}

PropType propType(char code) {
    switch (code) {
    case ptInt: return PropType::Int;
    case ptFloat: return PropType::Float;
    case ptData: return PropType::Data;
    case ptFunction: return PropType::Function;
    case ptNode: return PropType::Node;
    case ptFrame: return PropType::Frame;
    }
    return PropType::Unset;
}

// Every API 4 getter goes through this wrapper, whose final true makes an error on the map hide
// its values: the read then reports kMapHoldsError even when the key exists.
const Entry *lookup(const Map *map, const char *key, int index, char type, int *error, const char *caller) {
    return detail::lookup(record(map), key, index, type, error, caller, true);
}

}  // namespace

Map *createMap() noexcept { return detail::handle(detail::createMap()); }

void freeMap(Map *map) noexcept { detail::freeMap(record(map)); }

void clearMap(Map *map, const char *caller) noexcept { detail::clearMapContents(detail::checkedMap(record(map), caller)); }

// Merges src into dst: keys that are in both take the value from src at their old position in dst,
// new keys go to the end, and keys only in dst stay. With {a, b} copied into {b, c} the order
// becomes b, c, a.
void copyMap(const Map *src, Map *dst, const char *caller) noexcept {
    const VSMap *from = detail::checkedMap(record(src), caller);
    VSMap *to = detail::checkedMap(record(dst), caller);
    // Copying a map onto itself has nothing to do, and the loop below must not add to the vector
    // it is walking.
    if (from == to)
        return;
    // An error is passed on instead of values, and setErrorOn drops everything dst held.
    if (from->hasError) {
        detail::setErrorOn(to, from->error.c_str(), caller);
        return;
    }
    detail::guarded(caller, [&] {
        for (const Entry &e : from->entries) {
            // The copy, with its own references, is complete before the old entry is released. If
            // making it throws, dst still has its old value, and a node or frame that both maps
            // refer to does not lose its last reference in between.
            Entry copy = detail::copyOfEntry(e);
            Entry *old = detail::findEntry(to, e.key.c_str());
            if (old) {
                detail::releaseEntry(*old);
                *old = std::move(copy);
            } else {
                to->entries.push_back(std::move(copy));
            }
        }
    });
}

void setError(Map *map, const char *message, const char *caller) noexcept { detail::setErrorOn(record(map), message, caller); }

const char *getError(const Map *map, const char *caller) noexcept {
    const VSMap *m = detail::checkedMap(record(map), caller);
    return m->hasError ? m->error.c_str() : nullptr;
}

int numKeys(const Map *map, const char *caller) noexcept {
    return static_cast<int>(detail::checkedMap(record(map), caller)->entries.size());
}

const char *keyAt(const Map *map, int index, const char *caller) noexcept { return detail::keyAt(record(map), index, caller); }

int deleteKey(Map *map, const char *key, const char *caller) noexcept { return detail::deleteKey(record(map), key, caller); }

int numElements(const Map *map, const char *key, const char *caller) noexcept {
    return detail::numElements(record(map), key, caller);
}

PropType typeOf(const Map *map, const char *key, const char *caller) noexcept {
    return propType(detail::typeOf(record(map), key, caller));
}

// Creates a key that has a type but no elements. An existing key gives 1 and is left as it is,
// even if it is empty and of the same type. Appending values of that type later works; another
// type is refused.
int setEmpty(Map *map, const char *key, PropType type, const char *caller) noexcept {
    VSMap *m = detail::checkedMap(record(map), caller);
    detail::checkedKey(key, caller);
    if (type == PropType::Unset)
        detail::fatal(std::string(caller) + ": invalid type");
    if (detail::findEntry(m, key))
        return 1;
    // The key is known to be absent here, so entryForSet creates it and cannot return null.
    // paTouch is used directly, although the API 4 setters do not accept it from outside.
    return detail::guarded(caller, 1, [&] {
        detail::entryForSet(m, key, typeCode(type), paTouch, caller);
        return 0;
    });
}

int64_t getInt(const Map *map, const char *key, int index, int *error, const char *caller) noexcept {
    const Entry *e = lookup(map, key, index, ptInt, error, caller);
    return e ? e->ints[index] : 0;
}

double getFloat(const Map *map, const char *key, int index, int *error, const char *caller) noexcept {
    const Entry *e = lookup(map, key, index, ptFloat, error, caller);
    return e ? e->floats[index] : 0.0;
}

const char *getData(const Map *map, const char *key, int index, int *error, const char *caller) noexcept {
    const Entry *e = lookup(map, key, index, ptData, error, caller);
    return e ? e->data[index].c_str() : nullptr;
}

int getDataSize(const Map *map, const char *key, int index, int *error, const char *caller) noexcept {
    const Entry *e = lookup(map, key, index, ptData, error, caller);
    return e ? static_cast<int>(e->data[index].size()) : -1;
}

// -1 stands both for a value stored without a hint, such as one set through API 3, and for a
// failed lookup; the error output tells which it was.
int getDataHint(const Map *map, const char *key, int index, int *error, const char *caller) noexcept {
    const Entry *e = lookup(map, key, index, ptData, error, caller);
    return e ? e->dataHints[index] : detail::kHintUnknown;
}

NodeRef *getNode(const Map *map, const char *key, int index, int *error, const char *caller) noexcept {
    return detail::handle(detail::nodeValue(lookup(map, key, index, ptNode, error, caller), index, caller));
}

const FrameRef *getFrame(const Map *map, const char *key, int index, int *error, const char *caller) noexcept {
    return detail::handle(detail::frameValue(lookup(map, key, index, ptFrame, error, caller), index, caller));
}

// Serves only to report the right error. The lookup always fails: with the map's error, an unset
// key, another type or, for an empty function entry, a bad index. Calling it without an error
// output is therefore always fatal.
void lookUpFunction(const Map *map, const char *key, int index, int *error, const char *caller) noexcept {
    lookup(map, key, index, ptFunction, error, caller);
    // A function entry can only be empty here, so every index is out of range.
}

const int64_t *getIntArray(const Map *map, const char *key, int *error, const char *caller) noexcept {
    const Entry *e = lookup(map, key, 0, ptInt, error, caller);
    return e ? e->ints.data() : nullptr;
}

const double *getFloatArray(const Map *map, const char *key, int *error, const char *caller) noexcept {
    const Entry *e = lookup(map, key, 0, ptFloat, error, caller);
    return e ? e->floats.data() : nullptr;
}

int setInt(Map *map, const char *key, int64_t value, int append, const char *caller) noexcept {
    return detail::setValue(record(map), key, ptInt, &Entry::ints, value, append, false, caller);
}

int setFloat(Map *map, const char *key, double value, int append, const char *caller) noexcept {
    return detail::setValue(record(map), key, ptFloat, &Entry::floats, value, append, false, caller);
}

int setData(Map *map, const char *key, const char *data, int size, int hint, int append, const char *caller) noexcept {
    // Checked before the map is touched, so the stored hints stay within -1 to 1.
    if (hint < -1 || hint > 1)
        detail::fatal(std::string(caller) + ": invalid data type hint " + std::to_string(hint));
    return detail::setData(record(map), key, data, size, hint, append, false, caller);
}

int setNode(Map *map, const char *key, NodeRef *node, int append, bool consume, const char *caller) noexcept {
    return detail::setNode(record(map), key, record(node), append, false, consume, caller);
}

int setFrame(Map *map, const char *key, const FrameRef *frame, int append, bool consume, const char *caller) noexcept {
    return detail::setFrame(record(map), key, record(frame), append, false, consume, caller);
}

int setIntArray(Map *map, const char *key, const int64_t *values, int size, const char *caller) noexcept {
    return detail::setArray(record(map), key, ptInt, &Entry::ints, values, size, caller);
}

int setFloatArray(Map *map, const char *key, const double *values, int size, const char *caller) noexcept {
    return detail::setArray(record(map), key, ptFloat, &Entry::floats, values, size, caller);
}

}  // namespace standin::bridge

// Only the vector that belongs to the type counts. Unset and function entries have none and report
// 0, so lookup rejects every index on them.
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
