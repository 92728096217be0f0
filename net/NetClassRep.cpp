/*
 * Keeps the process-wide class registry. registerClass creates and owns a record and links it at
 * the head of a newest-first list. initialize then builds, for each group and type, a table of the
 * matching records sorted by version and name, gives each record its position as that group's id,
 * and stores the id bit width. Lookups by id or name, creation and the id read/write calls all use
 * those tables, and every change to the registry bumps the generation counter.
 */
#include "net/NetClassRep.h"

#include <algorithm>
#include <cstring>

#include "net/BitStream.h"
#include "net/NetLog.h"

namespace HNet {

namespace {

struct Registry {
    // Owns every record; head and the tables only point into it.
    std::vector<std::unique_ptr<NetClassRep>> records;  // in registration order
    NetClassRep* head = nullptr;
    std::vector<NetClassRep*> tables[NetClassGroupsCount][NetClassTypeCount];
    std::uint32_t bitSizes[NetClassGroupsCount][NetClassTypeCount] = {};
    bool initialized = false;
};

// A function-local static, made on first use.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::uint32_t IdBitSize(std::uint32_t count) {
    std::uint32_t bits = 0;
    // Counts up until 2^bits reaches count + 1; the 64-bit arithmetic keeps count + 1 and the
    // shift from overflowing for large counts.
    while ((1ull << bits) < static_cast<std::uint64_t>(count) + 1) {
        ++bits;
    }
    return bits;
}

bool ValidSlot(std::uint32_t group, std::uint32_t type) {
    return group < NetClassGroupsCount && type < static_cast<std::uint32_t>(NetClassTypeCount);
}

}  // namespace

// A null name becomes an empty name_, while registeredName_ keeps the pointer exactly as given.
NetClassRep::NetClassRep(const char* name, std::uint32_t groupMask, std::int32_t classType, std::uint32_t version,
                         CreateFunction create)
    : groupMask_(groupMask),
      version_(version),
      classType_(classType),
      name_(name != nullptr ? name : ""),
      registeredName_(name),
      create_(create) {}

NetClassRep* NetClassRep::registerClass(const char* name, std::uint32_t groupMask, std::int32_t classType,
                                        std::uint32_t version, CreateFunction create) {
    Registry& registry = TheRegistry();
    ++generation_;
    auto record = std::unique_ptr<NetClassRep>(new NetClassRep(name, groupMask, classType, version, create));
    record->next_ = registry.head;
    registry.head = record.get();
    registry.records.push_back(std::move(record));
    return registry.head;
}

void NetClassRep::unregisterAll() {
    ++generation_;
    Registry& registry = TheRegistry();
    // Assigning a fresh registry destroys every record, so pointers from registerClass, first or
    // findClass must not be used afterwards, and initialized is false again.
    registry = Registry();
}

void NetClassRep::initialize() {
    ++generation_;
    Registry& registry = TheRegistry();
    for (std::uint32_t group = 0; group < NetClassGroupsCount; ++group) {
        for (std::uint32_t type = 0; type < static_cast<std::uint32_t>(NetClassTypeCount); ++type) {
            // Each pass rebuilds the table from the whole list, so a rerun after new registrations
            // can shift the ids of earlier classes. Records of type -1 never match and get no id.
            std::vector<NetClassRep*> table;
            for (NetClassRep* rep = registry.head; rep != nullptr; rep = rep->next_) {
                if (rep->classType_ == static_cast<std::int32_t>(type) && (rep->groupMask_ & (1u << group)) != 0) {
                    table.push_back(rep);
                }
            }
            std::sort(table.begin(), table.end(), [](const NetClassRep* a, const NetClassRep* b) {
                if (a->version_ != b->version_) {
                    return a->version_ < b->version_;
                }
                return std::strcmp(a->name_.c_str(), b->name_.c_str()) < 0;
            });
            HNET_LOG("LogNetBase", "Class Group: %u  Class Type: %u  count: %zu", group, type, table.size());
            for (std::size_t i = 0; i < table.size(); ++i) {
                HNET_LOG("LogNetBase", "%s", table[i]->getClassName());
                // Only groups in the record's mask get an id here; its other entries stay -1.
                table[i]->classId_[group] = static_cast<std::int32_t>(i);
            }
            registry.bitSizes[group][type] = IdBitSize(static_cast<std::uint32_t>(table.size()));
            registry.tables[group][type] = std::move(table);
        }
    }
    registry.initialized = true;
}

bool NetClassRep::isInitialized() { return TheRegistry().initialized; }

std::uint32_t NetClassRep::getNetClassCount(std::uint32_t group, std::uint32_t type) {
    return ValidSlot(group, type) ? static_cast<std::uint32_t>(TheRegistry().tables[group][type].size()) : 0;
}

std::uint32_t NetClassRep::getNetClassBitSize(std::uint32_t group, std::uint32_t type) {
    return ValidSlot(group, type) ? TheRegistry().bitSizes[group][type] : 0;
}

NetClassRep* NetClassRep::getClass(std::uint32_t group, std::uint32_t type, std::uint32_t id) {
    if (!ValidSlot(group, type)) {
        return nullptr;
    }
    const auto& table = TheRegistry().tables[group][type];
    // An id not below the table size gives null instead of reading past the table.
    return id < table.size() ? table[id] : nullptr;
}

NetClassRep* NetClassRep::findClass(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // Callers mostly pass the very text the class was registered with: that is found by address
    // (and confirmed by its text, since a freed registration text's address may be reused).
    for (NetClassRep* rep = TheRegistry().head; rep != nullptr; rep = rep->next_) {
        if (rep->registeredName_ == name && rep->name_ == name) {
            return rep;
        }
    }
    // Falls back to comparing text. Since the list runs newest first, the latest registration is
    // found when names repeat.
    for (NetClassRep* rep = TheRegistry().head; rep != nullptr; rep = rep->next_) {
        if (rep->name_ == name) {
            return rep;
        }
    }
    return nullptr;
}

Object* NetClassRep::create(std::uint32_t group, std::uint32_t type, std::uint32_t id) {
    const NetClassRep* rep = getClass(group, type, id);
    // Null when the id is out of range or the record has no create function.
    return rep != nullptr ? rep->create() : nullptr;
}

Object* NetClassRep::create(const char* className) {
    const NetClassRep* rep = findClass(className);
    return rep != nullptr ? rep->create() : nullptr;
}

std::uint32_t NetClassRep::getClassGroupCRC(std::uint32_t group) {
    return group == NetClassGroupGame ? 0xFFFFFFFFu : 0;
}

void NetClassRep::writeClassId(BitStream& stream, std::uint32_t group, std::uint32_t type, std::uint32_t id) {
    stream.putInt(id, getNetClassBitSize(group, type));
}

std::int32_t NetClassRep::readClassId(BitStream& stream, std::uint32_t group, std::uint32_t type) {
    const std::uint32_t id = stream.getInt(getNetClassBitSize(group, type));
    // Validity is checked after the read, so a read past the stream's end also gives -1; with an
    // empty table no id passes.
    if (!stream.isValid() || id >= getNetClassCount(group, type)) {
        return -1;
    }
    return static_cast<std::int32_t>(id);
}

NetClassRep* NetClassRep::first() { return TheRegistry().head; }

}  // namespace HNet
