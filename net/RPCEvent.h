#pragma once
// The event form of a remote procedure call. The sending side marshals typed argument values into
// a bit stream once; the receiving side reads them back against the RPC's parsed signature into
// typed values, and the RPC class hands them to its handler on the connection (a typed call, never
// a copy of an argument block taken as a call frame).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "net/BitStream.h"
#include "net/ByteBuffer.h"
#include "net/NetEvent.h"
#include "net/SmallBlockCache.h"
#include "net/SocketAddress.h"
#include "net/StringTable.h"

namespace HNet {

// The argument types of a signature, in the order their names are matched.
enum RPCArgType : std::uint8_t {
    RPCArgS8 = 0,
    RPCArgU8 = 1,
    RPCArgS16 = 2,
    RPCArgU16 = 3,
    RPCArgS32 = 4,
    RPCArgU32 = 5,
    RPCArgF32 = 6,
    RPCArgSignedInt = 7,
    RPCArgInt = 8,
    RPCArgSignedFloat = 9,
    RPCArgFloat = 10,
    RPCArgString = 11,
    RPCArgRangedU32 = 12,
    RPCArgBool = 13,
    RPCArgStringTableEntryRef = 14,
    RPCArgStringTableEntry = 15,
    RPCArgByteBufferRef = 16,
    RPCArgIPAddressRef = 17,
    RPCArgIPAddress = 18,
    RPCArgTypeCount = 19,
};

// The parsed signature of one RPC, e.g. "(HNet::ByteBufferRef pData)".
struct RPCMethodDescriptor {
    struct Argument {
        bool isVector = false;
        RPCArgType type = RPCArgS8;
        std::int32_t rangeMin = 0;  // RangedU32 only
        std::int32_t rangeMax = 0;
        std::uint32_t bitCount = 0;  // SignedInt, Int, SignedFloat, Float: 1..32 (SignedInt 2..32)
    };
    std::vector<Argument> arguments;

    // Parses "(type name, type name, ...)": spaces skipped, "const Vector<" or "const HNet::Vector<"
    // marks a vector, "HNet::" is skipped, bit counts and range bounds are decimal numbers or named
    // constants (registerRPCConstant; 0 when unknown). False with a reason for a text that names
    // no known type, a bit count outside its range, a range whose maximum is below its minimum,
    // or a list that does not end with ")".
    static bool parse(const char* signature, RPCMethodDescriptor* out, std::string* error);
};

// Makes a name usable as a bit count or range bound in signatures.
void registerRPCConstant(const char* name, std::int32_t value);

// One argument element. Integers of every width are int64 (a U32 keeps its full value), the three
// float forms are float, strings std::string, string table entries their entry, byte buffers a
// counted reference, addresses an IP address.
using RPCValue =
    std::variant<std::int64_t, float, bool, std::string, StringTableEntry, RefPtr<ByteBuffer>, SocketAddress>;

// The values of an RPC's arguments: each argument has its elements (a plain argument has exactly
// one). The typed reads answer a neutral value (0, empty) on a type mismatch.
class RPCArguments {
public:
    RPCArguments() = default;
    // One plain argument.
    RPCArguments& add(RPCValue value) {
        values_.push_back(std::move(value));
        if (!ends_.empty()) {
            ends_.push_back(static_cast<std::uint32_t>(values_.size()));
        }
        return *this;
    }
    // One vector argument.
    RPCArguments& addVector(std::vector<RPCValue> elements);
    std::size_t size() const { return ends_.empty() ? values_.size() : ends_.size(); }
    // The elements of argument `index` (below size()).
    std::span<const RPCValue> elements(std::size_t index) const;

    std::int64_t integer(std::size_t index) const;
    std::uint32_t u32(std::size_t index) const { return static_cast<std::uint32_t>(integer(index)); }
    float real(std::size_t index) const;
    bool flag(std::size_t index) const;
    const std::string& text(std::size_t index) const;
    ByteBuffer* buffer(std::size_t index) const;
    const SocketAddress& address(std::size_t index) const;
    const StringTableEntry& entry(std::size_t index) const;

private:
    friend class RPCEvent;
    std::span<RPCValue> elementsToFill(std::size_t index);
    // The first element of argument `index` as a T, or null.
    template <class T>
    const T* first(std::size_t index) const;

    // Every element, argument after argument. Only plain arguments: nothing more, each is one
    // element (so they take one allocation); else where each argument's elements end.
    std::vector<RPCValue, SmallBlockAllocator<RPCValue>> values_;
    std::vector<std::uint32_t> ends_;
};

class RPCEvent : public NetEvent {
public:
    // Elements of one vector argument, at most (its count travels in 9 bits).
    static constexpr std::uint32_t kMaxVectorElements = 511;
    // String table entries of one RPC, at most.
    static constexpr std::uint32_t kMaxStringEntries = 1024;

    RPCEvent(const RPCMethodDescriptor& method, GuaranteeType guarantee, EventDirection direction);

    // Writes the arguments' wire forms into the argument bits (string table entries are kept to
    // be written after everything else). False, with nothing kept, when the values do not match
    // the signature (count, element types, a vector over 511 elements, a string over 255
    // characters, a byte buffer over 1023 bytes).
    bool marshal(const RPCArguments& arguments);
    // The same for a signature without vectors, from one value per argument: nothing is built
    // around the values (the usual call of an RPC with a few plain arguments).
    bool marshal(std::initializer_list<RPCValue> values);

    // The recorded argument bits, then each string entry as a plain string.
    void pack(EventConnection* connection, BitStream& stream) override;
    // Reads the arguments against the signature; a malformed block sets the stream's error flag
    // and the handler is never called.
    void unpack(EventConnection* connection, BitStream& stream) override;
    // Calls the handler with the arguments when the connection is of the declaring class.
    void process(EventConnection* connection) override;

    const RPCArguments& arguments() const { return arguments_; }
    std::uint32_t argumentBitCount() const { return argumentBits_; }

    // Marshalled arguments up to this many bytes are kept inside the event.
    static constexpr std::uint32_t kInlineArgumentBytes = 96;

protected:
    ~RPCEvent() override = default;
    // True when the connection is of the class that declares the RPC. The answer must depend only
    // on the RPC's class and the connection's: a connection keeps it for the RPCs that follow.
    virtual bool checkTarget(EventConnection* connection) const = 0;
    // The typed call of the RPC's handler on the connection.
    virtual void invoke(EventConnection* connection, const RPCArguments& arguments) = 0;

private:
    // Writes `count` arguments (`elementsOf(i)` gives argument i's elements) into the argument bits.
    template <typename ElementsOf>
    bool marshalArguments(std::size_t count, ElementsOf elementsOf);
    template <typename ElementsOf>
    bool writeArguments(BitStream& out, std::size_t count, ElementsOf elementsOf);
    const std::uint8_t* argumentBytes() const {
        return argumentsInline_ ? inlineArgumentBytes_.data() : argumentBytes_.data();
    }
    bool writeElement(BitStream& out, const RPCMethodDescriptor::Argument& argument, const RPCValue& value);
    bool readElement(const RPCMethodDescriptor::Argument& argument, BitStream& stream, RPCValue* value,
                     std::uint32_t* stringSlots);

    // What making, running and dropping an event touches comes first; the argument bits, which
    // only a sent event fills, last.
    const RPCMethodDescriptor& method_;
    std::uint32_t argumentBits_ = 0;
    bool argumentsInline_ = true;
    bool argumentsValid_ = false;
    RPCArguments arguments_;
    std::vector<StringTableEntry> stringEntries_;
    // The marshalled argument bits: inside the event when they fit, else in the vector.
    std::vector<std::uint8_t> argumentBytes_;
    std::array<std::uint8_t, kInlineArgumentBytes> inlineArgumentBytes_;
};

}  // namespace HNet
