#pragma once
// Class records of everything that can be created across the network (connections, replicated
// objects, events and RPCs). Each class gets a compact id per class group, so that a packet names
// a class in as few bits as possible; both ends must register the same classes to agree on ids.
//
// Classes are registered explicitly (registerClass) before initialize(), which sorts them and
// hands out the ids. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace HNet {

class BitStream;
class NetEvent;
class Object;

enum NetClassType : std::int32_t {
    NetClassTypeNone = -1,  // created by name only (connections)
    NetClassTypeObject = 0,
    NetClassTypeDataBlock = 1,
    NetClassTypeEvent = 2,
    NetClassTypeCount = 3,
};

enum NetClassGroup : std::uint32_t {
    NetClassGroupGame = 0,
    NetClassGroupCommunity = 1,
    NetClassGroup3rdParty = 2,
    NetClassGroupMaster = 3,
    NetClassGroupsCount = 4,
};

inline constexpr std::uint32_t NetClassGroupGameMask = 1u << NetClassGroupGame;

class NetClassRep {
public:
    using CreateFunction = Object* (*)();

    // Adds a record at the head of the global list (so the list runs from the last registered class
    // to the first) and returns it; the record lives until unregisterAll.
    static NetClassRep* registerClass(const char* name, std::uint32_t groupMask, std::int32_t classType,
                                      std::uint32_t version, CreateFunction create);
    template <class T>
    static NetClassRep* registerClass(const char* name, std::uint32_t groupMask, std::int32_t classType,
                                      std::uint32_t version) {
        NetClassRep* rep =
            registerClass(name, groupMask, classType, version, [] { return static_cast<Object*>(new T()); });
        // An event class can also be made as an event, so that a received one needs no cast.
        if constexpr (std::is_base_of_v<NetEvent, T>) {
            rep->createEvent_ = [] { return static_cast<NetEvent*>(new T()); };
        }
        return rep;
    }
    // Forgets every record and table (for tests and shut-down).
    static void unregisterAll();

    // For each group and type (0..2): the records of that type in the group, sorted by version
    // then name (byte order); each record's position is its id in that group. Logs the tables on
    // "LogNetBase". Runs again (re-sorting) when called after new registrations.
    static void initialize();
    static bool isInitialized();

    // Number of classes and bits of a class id for (group, type): the bits of the smallest power
    // of two that is at least count + 1 (count 0: 0 bits, 3: 2 bits, 4 and 6: 3 bits).
    static std::uint32_t getNetClassCount(std::uint32_t group, std::uint32_t type);
    static std::uint32_t getNetClassBitSize(std::uint32_t group, std::uint32_t type);
    // The record at `id` of the (group, type) table, or null.
    static NetClassRep* getClass(std::uint32_t group, std::uint32_t type, std::uint32_t id);
    // The record of that name (any type), or null.
    static NetClassRep* findClass(const char* name);
    // A new object of the class at `id`, or null.
    static Object* create(std::uint32_t group, std::uint32_t type, std::uint32_t id);
    // A new object of the named class, or null.
    static Object* create(const char* className);

    // The class-group checksums the connect request carries: constants, 0xFFFFFFFF for group 0
    // and 0 for the others (they are not computed from the registered classes).
    static std::uint32_t getClassGroupCRC(std::uint32_t group);

    // A class id in the bit width of (group, type).
    static void writeClassId(BitStream& stream, std::uint32_t group, std::uint32_t type, std::uint32_t id);
    // The id read in the bit width of (group, type); -1 when it is not below the table's count.
    static std::int32_t readClassId(BitStream& stream, std::uint32_t group, std::uint32_t type);

    // Changes whenever a class is registered, the tables are numbered or the records forgotten:
    // whoever keeps a record found for a class keeps it only while this stays the same.
    static std::uint32_t getGeneration() { return generation_; }

    // The head of the global list, and the next record.
    static NetClassRep* first();
    NetClassRep* next() const { return next_; }

    const char* getClassName() const { return name_.c_str(); }
    std::uint32_t getGroupMask() const { return groupMask_; }
    std::int32_t getClassType() const { return classType_; }
    std::uint32_t getClassVersion() const { return version_; }
    // The id in a group, or -1 when the class is not in it (or before initialize).
    std::int32_t getClassId(std::uint32_t group) const { return group < NetClassGroupsCount ? classId_[group] : -1; }
    Object* create() const { return create_ != nullptr ? create_() : nullptr; }
    // A new event of an event class registered by its type (registerClass<T>); null for any other
    // record, whose create() answers an object that has to be checked.
    NetEvent* createEvent() const { return createEvent_ != nullptr ? createEvent_() : nullptr; }

private:
    NetClassRep(const char* name, std::uint32_t groupMask, std::int32_t classType, std::uint32_t version,
                CreateFunction create);

    std::uint32_t groupMask_;
    std::uint32_t version_;
    std::int32_t classType_;
    std::int32_t classId_[NetClassGroupsCount] = {-1, -1, -1, -1};
    std::string name_;
    const char* registeredName_;  // the text registerClass was given (compared by address only)
    CreateFunction create_;
    NetEvent* (*createEvent_)() = nullptr;
    static inline std::uint32_t generation_ = 0;
    NetClassRep* next_ = nullptr;
};

}  // namespace HNet
