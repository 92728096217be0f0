/*
 * Parses RPC signature text into argument descriptors, stores argument values as flat element
 * lists, and converts them to and from the wire. On send, marshal checks each value against its
 * descriptor and writes it into the event's inline bytes, falling back to a growable scratch
 * stream when those run out. String table entries are held aside, and pack writes them after all
 * other bits. On receive, unpack reads each argument in signature order and reserves a slot per
 * string entry, then reads the trailing strings into those slots. process calls the handler only
 * after a complete read and a target check cached per connection.
 */
#include "net/RPCEvent.h"

#include <bit>
#include <cctype>
#include <cstring>
#include <map>
#include <typeinfo>
#include <utility>

#include "net/EventConnection.h"

namespace HNet {

namespace {

// Pairs a signature prefix with the argument type it selects.
struct TypeName {
    const char* name;
    RPCArgType type;
};

// Matching order: the first name the text begins with wins.
constexpr TypeName kTypeNames[] = {
    {"S8", RPCArgS8},
    {"U8", RPCArgU8},
    {"S16", RPCArgS16},
    {"U16", RPCArgU16},
    {"S32", RPCArgS32},
    {"U32", RPCArgU32},
    {"F32", RPCArgF32},
    {"SignedInt<", RPCArgSignedInt},
    {"Int<", RPCArgInt},
    {"SignedFloat<", RPCArgSignedFloat},
    {"Float<", RPCArgFloat},
    {"const char *", RPCArgString},
    {"RangedU32<", RPCArgRangedU32},
    {"bool", RPCArgBool},
    {"StringTableEntryRef", RPCArgStringTableEntryRef},
    {"StringTableEntry", RPCArgStringTableEntry},
    {"ByteBufferRef", RPCArgByteBufferRef},
    {"IPAddressRef", RPCArgIPAddressRef},
    {"IPAddress", RPCArgIPAddress},
};

// A function-local static, so the map is built on first use, whichever caller reaches it first.
std::map<std::string, std::int32_t>& Constants() {
    static std::map<std::string, std::int32_t> constants;
    return constants;
}

// Skips only spaces and tabs; a newline or other whitespace stops it.
void SkipSpaces(const char*& p) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
}

// Compares exactly strlen(prefix) characters; a text shorter than the prefix differs at its
// terminator, so it does not match.
bool StartsWith(const char* p, const char* prefix) { return std::strncmp(p, prefix, std::strlen(prefix)) == 0; }

// A decimal number (with an optional '-') or a named constant of letters, ':' and '_'.
bool ParseNumber(const char*& p, std::int64_t* out) {
    SkipSpaces(p);
    if (*p == '-' || std::isdigit(static_cast<unsigned char>(*p)) != 0) {
        const bool negative = *p == '-';
        if (negative) {
            ++p;
        }
        std::int64_t value = 0;
        // A '-' with no digit after it is not a number.
        if (std::isdigit(static_cast<unsigned char>(*p)) == 0) {
            return false;
        }
        while (std::isdigit(static_cast<unsigned char>(*p)) != 0) {
            value = value * 10 + (*p++ - '0');
            // Stops past 4294967295 so the int64 accumulator cannot overflow, e.g. "5000000000"
            // fails on its tenth digit.
            if (value > 0xFFFFFFFFll) {
                return false;
            }
        }
        *out = negative ? -value : value;
        // Trailing spaces are consumed so the caller can test *p directly for '>' or ','.
        SkipSpaces(p);
        return true;
    }
    // Digits are not part of a name, so a name ends at the first character that is not a letter,
    // ':' or '_'.
    std::string name;
    while (std::isalpha(static_cast<unsigned char>(*p)) != 0 || *p == ':' || *p == '_') {
        name.push_back(*p++);
    }
    // Neither a number nor a name, e.g. '>' directly after "Int<": no value.
    if (name.empty()) {
        return false;
    }
    // An unregistered name gives 0. The bit-count checks then reject it (minimum 1), while a range
    // bound of 0 is accepted.
    const auto found = Constants().find(name);
    *out = found != Constants().end() ? found->second : 0;
    SkipSpaces(p);
    return true;
}

// Bits for (max - min + 1) values.
std::uint32_t RangeBits(std::int32_t min, std::int32_t max) {
    // The count is formed in 64 bits: for min INT32_MIN and max INT32_MAX it is 2^32, which needs
    // 32 bits.
    const std::uint64_t count = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min) + 1;
    std::uint32_t bits = 0;
    // This finds the smallest bits with 2^bits >= count. Min 0 and max 5 give count 6 and 3 bits.
    // A single value (min == max) gives 0 bits.
    while ((1ull << bits) < count) {
        ++bits;
    }
    return bits;
}

// Types whose values travel as trailing strings instead of as inline bits.
bool IsStringEntry(RPCArgType type) { return type == RPCArgStringTableEntryRef || type == RPCArgStringTableEntry; }

}  // namespace

// A null name is stored under the empty string; registering a name again overwrites its value.
void registerRPCConstant(const char* name, std::int32_t value) { Constants()[name != nullptr ? name : ""] = value; }

bool RPCMethodDescriptor::parse(const char* signature, RPCMethodDescriptor* out, std::string* error) {
    // Built locally so that *out is assigned only on success.
    RPCMethodDescriptor result;
    // A null signature is treated as empty text, which then fails the '(' check.
    const char* p = signature != nullptr ? signature : "";
    SkipSpaces(p);
    if (*p != '(') {
        *error = "the signature does not start with '('";
        return false;
    }
    ++p;
    SkipSpaces(p);
    // "()" yields a descriptor with no arguments.
    if (*p == ')') {
        *out = std::move(result);
        return true;
    }
    while (true) {
        SkipSpaces(p);
        Argument argument;
        // The vector prefix must be written exactly, with one space after "const". Its closing '>'
        // is skipped later along with the argument name.
        if (StartsWith(p, "const Vector<")) {
            argument.isVector = true;
            p += std::strlen("const Vector<");
        } else if (StartsWith(p, "const HNet::Vector<")) {
            argument.isVector = true;
            p += std::strlen("const HNet::Vector<");
        }
        SkipSpaces(p);
        // One namespace prefix is dropped before the type names are matched, so "HNet::U8" matches
        // as "U8".
        if (StartsWith(p, "HNet::")) {
            p += std::strlen("HNet::");
        }
        const TypeName* match = nullptr;
        // Longer names come before their own prefixes (StringTableEntryRef before
        // StringTableEntry, IPAddressRef before IPAddress), so the first match is the full name.
        for (const TypeName& candidate : kTypeNames) {
            if (StartsWith(p, candidate.name)) {
                match = &candidate;
                break;
            }
        }
        if (match == nullptr) {
            *error = std::string("unknown argument type at \"") + p + "\"";
            return false;
        }
        argument.type = match->type;
        p += std::strlen(match->name);
        // Only the templated types carry parameters after their name; for the others, p already
        // points at the remainder, e.g. " value" of "U32 value".
        switch (argument.type) {
            case RPCArgSignedInt:
            case RPCArgInt:
            case RPCArgSignedFloat:
            case RPCArgFloat: {
                std::int64_t bits = 0;
                // Signed forms accept 2..32 bits and unsigned forms 1..32, so "Int<0>" and
                // "SignedInt<1>" both fail.
                const std::int64_t minBits =
                    argument.type == RPCArgSignedInt || argument.type == RPCArgSignedFloat ? 2 : 1;
                // ParseNumber skips spaces on both sides, so "Int< 8 >" passes.
                if (!ParseNumber(p, &bits) || *p != '>' || bits < minBits || bits > 32) {
                    *error = "a bit count outside its range";
                    return false;
                }
                ++p;
                argument.bitCount = static_cast<std::uint32_t>(bits);
                break;
            }
            case RPCArgRangedU32: {
                std::int64_t min = 0;
                std::int64_t max = 0;
                // Bounds are parsed as int64 and checked against int32 limits once both are read,
                // e.g. "RangedU32<-5, 5>" gives rangeMin -5 and rangeMax 5.
                if (!ParseNumber(p, &min) || *p != ',') {
                    *error = "a range without its minimum";
                    return false;
                }
                ++p;
                if (!ParseNumber(p, &max) || *p != '>' || max < min || min < INT32_MIN || max > INT32_MAX) {
                    *error = "a range whose maximum is below its minimum";
                    return false;
                }
                ++p;
                argument.rangeMin = static_cast<std::int32_t>(min);
                argument.rangeMax = static_cast<std::int32_t>(max);
                break;
            }
            default:
                break;
        }
        result.arguments.push_back(argument);
        // The rest of the argument (a closing '>' of a vector, '&', the name) runs to ',' or ')'.
        while (*p != '\0' && *p != ',' && *p != ')') {
            ++p;
        }
        // ')' ends the list; any text after it is not examined.
        if (*p == ')') {
            break;
        }
        // Only reaching the terminator without a ')' gets here.
        if (*p != ',') {
            *error = "the argument list does not end with ')'";
            return false;
        }
        // Steps over ',' to the next argument; "(U8 a,)" then fails as an unknown type at ")".
        ++p;
    }
    *out = std::move(result);
    return true;
}

// --- Argument values -------------------------------------------------------------------------

RPCArguments& RPCArguments::addVector(std::vector<RPCValue> elements) {
    // Converts the compact form: three plain values already stored get ends 1, 2, 3 before this
    // vector's end is appended.
    if (ends_.empty()) {
        // Until now every argument was one element.
        for (std::size_t i = 1; i <= values_.size(); ++i) {
            ends_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    values_.insert(values_.end(), std::make_move_iterator(elements.begin()), std::make_move_iterator(elements.end()));
    // An empty vector gets an end equal to the previous one, so it still counts as an argument
    // with zero elements.
    ends_.push_back(static_cast<std::uint32_t>(values_.size()));
    return *this;
}

std::span<const RPCValue> RPCArguments::elements(std::size_t index) const {
    // In the compact form the argument index is the value index, and each argument is one element.
    if (ends_.empty()) {
        return index < values_.size() ? std::span<const RPCValue>(&values_[index], 1) : std::span<const RPCValue>();
    }
    if (index >= ends_.size()) {
        return {};
    }
    // Argument i spans values [ends[i-1], ends[i]). With ends 1, 2, 3, 5, argument 3 is values 3
    // and 4.
    const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::span<const RPCValue>(values_.data() + begin, ends_[index] - begin);
}

// Takes the bounds from elements and rebuilds a mutable span at the same offset into values_, so
// unpack can fill the string slots.
std::span<RPCValue> RPCArguments::elementsToFill(std::size_t index) {
    const std::span<const RPCValue> found = elements(index);
    return {values_.data() + (found.data() - values_.data()), found.size()};
}

// Null when the argument is out of range, has no elements, or its first element holds another
// variant alternative.
template <class T>
const T* RPCArguments::first(std::size_t index) const {
    const std::span<const RPCValue> found = elements(index);
    return found.empty() ? nullptr : std::get_if<T>(&found.front());
}

// The typed reads return a neutral value when first finds nothing, and they see only the first
// element of a vector argument.
std::int64_t RPCArguments::integer(std::size_t index) const {
    const std::int64_t* value = first<std::int64_t>(index);
    return value != nullptr ? *value : 0;
}

float RPCArguments::real(std::size_t index) const {
    const float* value = first<float>(index);
    return value != nullptr ? *value : 0.0f;
}

bool RPCArguments::flag(std::size_t index) const {
    const bool* value = first<bool>(index);
    return value != nullptr && *value;
}

const std::string& RPCArguments::text(std::size_t index) const {
    // Function-local statics give the fallbacks a lifetime that outlives any reference returned.
    static const std::string empty;
    const std::string* value = first<std::string>(index);
    return value != nullptr ? *value : empty;
}

ByteBuffer* RPCArguments::buffer(std::size_t index) const {
    const RefPtr<ByteBuffer>* value = first<RefPtr<ByteBuffer>>(index);
    return value != nullptr ? value->get() : nullptr;
}

const SocketAddress& RPCArguments::address(std::size_t index) const {
    static const SocketAddress none;
    const SocketAddress* value = first<SocketAddress>(index);
    return value != nullptr ? *value : none;
}

const StringTableEntry& RPCArguments::entry(std::size_t index) const {
    static const StringTableEntry none;
    const StringTableEntry* value = first<StringTableEntry>(index);
    return value != nullptr ? *value : none;
}

// --- The event --------------------------------------------------------------------------------

RPCEvent::RPCEvent(const RPCMethodDescriptor& method, GuaranteeType guarantee, EventDirection direction)
    : NetEvent(guarantee, direction), method_(method) {}

// Each case checks the value's variant alternative before writing and returns false on a mismatch.
// Fixed-width integers are cast to uint32 and written at the given width. Signed and unsigned
// forms share a case because readElement restores the sign.
bool RPCEvent::writeElement(BitStream& out, const RPCMethodDescriptor::Argument& argument, const RPCValue& value) {
    const std::int64_t* integer = std::get_if<std::int64_t>(&value);
    const float* real = std::get_if<float>(&value);
    switch (argument.type) {
        case RPCArgS8:
        case RPCArgU8:
            if (integer == nullptr)
                return false;
            out.putInt(static_cast<std::uint32_t>(*integer), 8);
            return true;
        case RPCArgS16:
        case RPCArgU16:
            if (integer == nullptr)
                return false;
            out.putInt(static_cast<std::uint32_t>(*integer), 16);
            return true;
        case RPCArgS32:
        case RPCArgU32:
            if (integer == nullptr)
                return false;
            out.putInt(static_cast<std::uint32_t>(*integer), 32);
            return true;
        case RPCArgF32:
            if (real == nullptr)
                return false;
            // F32 travels as its raw 32-bit pattern, which readElement turns back with bit_cast.
            out.putInt(std::bit_cast<std::uint32_t>(*real), 32);
            return true;
        case RPCArgSignedInt:
            if (integer == nullptr)
                return false;
            out.putSignedInt(static_cast<std::int32_t>(*integer), argument.bitCount);
            return true;
        case RPCArgInt:
            if (integer == nullptr)
                return false;
            out.putInt(static_cast<std::uint32_t>(*integer), argument.bitCount);
            return true;
        case RPCArgSignedFloat:
            if (real == nullptr)
                return false;
            out.putSignedUnitFloat(*real, argument.bitCount);
            return true;
        case RPCArgFloat:
            if (real == nullptr)
                return false;
            out.putUnitFloat(*real, argument.bitCount);
            return true;
        case RPCArgString: {
            const std::string* text = std::get_if<std::string>(&value);
            // A string longer than kMaxStringLength or with an embedded NUL is refused rather than
            // cut, since putString takes a C string, which ends at the first NUL.
            if (text == nullptr || text->size() > BitStream::kMaxStringLength ||
                text->find('\0') != std::string::npos) {
                return false;
            }
            out.putString(text->c_str(), BitStream::kMaxStringLength);
            return true;
        }
        case RPCArgRangedU32: {
            // The value is sent as its offset from rangeMin in RangeBits bits. With range -5..5
            // (11 values, 4 bits), the value 3 goes out as 8.
            if (integer == nullptr || *integer < argument.rangeMin || *integer > argument.rangeMax)
                return false;
            out.putInt(static_cast<std::uint32_t>(*integer - argument.rangeMin),
                       RangeBits(argument.rangeMin, argument.rangeMax));
            return true;
        }
        case RPCArgBool: {
            const bool* flag = std::get_if<bool>(&value);
            if (flag == nullptr)
                return false;
            out.putFlag(*flag);
            return true;
        }
        case RPCArgStringTableEntryRef:
        case RPCArgStringTableEntry: {
            const StringTableEntry* entry = std::get_if<StringTableEntry>(&value);
            // String entries write no bits here. They are collected in order for pack to append,
            // capped at kMaxStringEntries across the whole RPC.
            if (entry == nullptr || stringEntries_.size() >= kMaxStringEntries)
                return false;
            stringEntries_.push_back(*entry);
            return true;
        }
        case RPCArgByteBufferRef: {
            const RefPtr<ByteBuffer>* buffer = std::get_if<RefPtr<ByteBuffer>>(&value);
            // A null buffer reference is refused; otherwise putByteBuffer's own answer decides.
            if (buffer == nullptr || !*buffer)
                return false;
            return out.putByteBuffer(**buffer);
        }
        case RPCArgIPAddressRef:
        case RPCArgIPAddress: {
            const SocketAddress* address = std::get_if<SocketAddress>(&value);
            // Only the IP transport is accepted; the first netNum word and the port are written,
            // 48 bits in all.
            if (address == nullptr || address->transport != IPProtocol)
                return false;
            out.putInt(address->netNum[0], 32);
            out.putInt(address->port, 16);
            return true;
        }
        default:
            return false;
    }
}

template <typename ElementsOf>
bool RPCEvent::writeArguments(BitStream& out, std::size_t count, ElementsOf elementsOf) {
    // The argument count must equal the signature's, and each plain argument must have exactly one
    // element.
    if (count != method_.arguments.size()) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const RPCMethodDescriptor::Argument& argument = method_.arguments[i];
        const std::span<const RPCValue> elements = elementsOf(i);
        if (argument.isVector) {
            if (elements.size() > kMaxVectorElements) {
                return false;
            }
            // A vector's element count goes first, in 9 bits, which holds up to 511.
            out.putInt(static_cast<std::uint32_t>(elements.size()), 9);
        } else if (elements.size() != 1) {
            return false;
        }
        for (const RPCValue& value : elements) {
            if (!writeElement(out, argument, value)) {
                return false;
            }
        }
    }
    // The stream's validity after all writes tells whether everything fit; marshalArguments uses
    // this to tell running out of room from a refused value.
    return out.isValid();
}

template <typename ElementsOf>
bool RPCEvent::marshalArguments(std::size_t count, ElementsOf elementsOf) {
    // All marshalled state is reset first, so a failed call keeps no bits or string entries from
    // an earlier one.
    argumentBytes_.clear();
    argumentBits_ = 0;
    argumentsInline_ = true;
    stringEntries_.clear();
    // Straight into the event's own bytes; only what does not fit there goes through a stream that
    // grows, whose bytes the event then keeps.
    BitStream direct(inlineArgumentBytes_.data(), kInlineArgumentBytes);
    // First try: the 96-byte inline block.
    if (writeArguments(direct, count, elementsOf)) {
        argumentBits_ = direct.getBitPosition();
        return true;
    }
    // Entries collected by the failed attempt are dropped so the retry does not collect them
    // twice.
    stringEntries_.clear();
    if (direct.isValid()) {
        return false;  // refused, not out of room
    }
    // One scratch stream serves every long marshalling (main thread only).
    static BitStream scratch;
    // Rewinds the shared scratch stream. Its bytes are copied into argumentBytes_ below before
    // another marshal can reuse it.
    scratch.reset();
    if (!writeArguments(scratch, count, elementsOf)) {
        stringEntries_.clear();
        return false;
    }
    argumentBits_ = scratch.getBitPosition();
    argumentBytes_.assign(scratch.getBuffer(), scratch.getBuffer() + scratch.getBytePosition());
    // From here on, pack reads argumentBytes_ instead of the inline block.
    argumentsInline_ = false;
    return true;
}

bool RPCEvent::marshal(const RPCArguments& arguments) {
    // Argument i's elements come straight from the RPCArguments spans.
    return marshalArguments(arguments.size(), [&arguments](std::size_t i) { return arguments.elements(i); });
}

bool RPCEvent::marshal(std::initializer_list<RPCValue> values) {
    // Any vector in the signature refuses this form, since one value per argument cannot carry an
    // element count.
    for (const RPCMethodDescriptor::Argument& argument : method_.arguments) {
        if (argument.isVector) {
            argumentBits_ = 0;
            stringEntries_.clear();
            return false;
        }
    }
    // Each value is presented as a one-element span, so the plain-argument check in writeArguments
    // passes.
    return marshalArguments(values.size(),
                            [&values](std::size_t i) { return std::span<const RPCValue>(values.begin() + i, 1); });
}

void RPCEvent::pack(EventConnection* connection, BitStream& stream) {
    stream.clearStringBuffer();
    // The bits are copied at their exact count, not rounded to whole bytes.
    stream.putBits(argumentBits_, argumentBytes());
    // The entries follow in the order writeElement collected them, which is the order in which
    // unpack takes its slots.
    for (const StringTableEntry& entry : stringEntries_) {
        stream.putString(entry.getString(), BitStream::kMaxStringLength);
    }
}

// Decodes one element into *value by argument type. Success also requires the stream to still be
// valid after the read, so a truncated block fails here.
bool RPCEvent::readElement(const RPCMethodDescriptor::Argument& argument, BitStream& stream, RPCValue* value,
                           std::uint32_t* stringSlots) {
    switch (argument.type) {
        case RPCArgS8:
            *value = static_cast<std::int64_t>(static_cast<std::int8_t>(stream.getInt(8)));
            break;
        case RPCArgU8:
            *value = static_cast<std::int64_t>(stream.getInt(8));
            break;
        case RPCArgS16:
            *value = static_cast<std::int64_t>(static_cast<std::int16_t>(stream.getInt(16)));
            break;
        case RPCArgU16:
            *value = static_cast<std::int64_t>(stream.getInt(16));
            break;
        case RPCArgS32:
            *value = static_cast<std::int64_t>(static_cast<std::int32_t>(stream.getInt(32)));
            break;
        case RPCArgU32:
            *value = static_cast<std::int64_t>(stream.getInt(32));
            break;
        case RPCArgF32:
            *value = std::bit_cast<float>(stream.getInt(32));
            break;
        case RPCArgSignedInt:
            *value = static_cast<std::int64_t>(stream.getSignedInt(argument.bitCount));
            break;
        case RPCArgInt:
            *value = static_cast<std::int64_t>(stream.getInt(argument.bitCount));
            break;
        case RPCArgSignedFloat:
            *value = stream.getSignedUnitFloat(argument.bitCount);
            break;
        case RPCArgFloat:
            *value = stream.getUnitFloat(argument.bitCount);
            break;
        case RPCArgString: {
            // Zero-filled and one longer than the maximum string length, so the text is always
            // terminated.
            char text[BitStream::kMaxStringLength + 1] = {};
            stream.getString(text);
            *value = std::string(text);
            break;
        }
        case RPCArgRangedU32: {
            // The width can hold offsets past the range: range 0..5 uses 3 bits, and a raw 6 or 7
            // is refused.
            const std::int64_t raw = stream.getInt(RangeBits(argument.rangeMin, argument.rangeMax));
            if (raw + argument.rangeMin > argument.rangeMax) {
                return false;  // past the range: only a made-up packet has that
            }
            *value = raw + argument.rangeMin;
            break;
        }
        case RPCArgBool:
            *value = stream.getFlag();
            break;
        case RPCArgStringTableEntryRef:
        case RPCArgStringTableEntry:
            // Read after every other argument; only the slot is taken here.
            if (*stringSlots >= kMaxStringEntries) {
                return false;
            }
            // A default entry holds the place until unpack assigns the string.
            ++*stringSlots;
            *value = StringTableEntry();
            break;
        case RPCArgByteBufferRef: {
            // The variant holds a counted reference to the new buffer before reading, so if the
            // read fails, the buffer goes away with the value.
            ByteBuffer* const buffer = value->emplace<RefPtr<ByteBuffer>>(new ByteBuffer()).get();
            if (!stream.getByteBuffer(*buffer)) {
                return false;
            }
            break;
        }
        case RPCArgIPAddressRef:
        case RPCArgIPAddress: {
            SocketAddress address;
            // Only the first netNum word and the port are read; other address fields keep their
            // defaults.
            address.transport = IPProtocol;
            address.netNum[0] = stream.getInt(32);
            address.port = static_cast<std::uint16_t>(stream.getInt(16));
            *value = address;
            break;
        }
        default:
            return false;
    }
    return stream.isValid();
}

void RPCEvent::unpack(EventConnection* connection, BitStream& stream) {
    // Cleared first, so a failed or partial read leaves process doing nothing.
    argumentsValid_ = false;
    // Read in place: the arguments count only once everything was read (argumentsValid_), and a
    // failed read leaves none.
    RPCArguments& read = arguments_;
    read.values_.clear();
    read.ends_.clear();
    // On failure the stream is flagged, so the caller sees a malformed block, and the arguments
    // are replaced by an empty set.
    const auto fail = [&] {
        stream.setError();
        arguments_ = RPCArguments();
    };
    stream.clearStringBuffer();
    std::uint32_t stringSlots = 0;
    // One value per argument is the common case; vectors grow the storage further.
    read.values_.reserve(method_.arguments.size());
    for (const RPCMethodDescriptor::Argument& argument : method_.arguments) {
        if (!argument.isVector) {
            // A plain argument is read straight into a new back slot.
            if (!readElement(argument, stream, &read.values_.emplace_back(), &stringSlots)) {
                fail();
                return;
            }
            // Once a vector has switched to the ends form, this argument's end is appended as
            // well.
            if (!read.ends_.empty()) {
                read.ends_.push_back(static_cast<std::uint32_t>(read.values_.size()));
            }
            continue;
        }
        // The 9-bit count allows at most 511 elements, matching kMaxVectorElements.
        const std::uint32_t count = stream.getInt(9);
        std::vector<RPCValue> elements;
        RPCValue value;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!readElement(argument, stream, &value, &stringSlots)) {
                fail();
                return;
            }
            // The moved-from value is reused; each readElement assigns it anew.
            elements.push_back(std::move(value));
        }
        read.addVector(std::move(elements));
    }
    stream.clearStringBuffer();
    // With no string entries the read ends here, and it is valid only if the stream never failed.
    if (stringSlots == 0) {
        if (stream.isValid()) {
            argumentsValid_ = true;
        } else {
            arguments_ = RPCArguments();
        }
        return;
    }
    // The string entries follow, in the order their slots were taken.
    std::vector<StringTableEntry> strings;
    strings.reserve(stringSlots);
    // The trailing strings are read in slot order; a failed read or an invalid stream discards all
    // the arguments.
    for (std::uint32_t i = 0; i < stringSlots; ++i) {
        char text[BitStream::kMaxStringLength + 1] = {};
        if (!stream.getString(text)) {
            arguments_ = RPCArguments();
            return;
        }
        strings.emplace_back(text);
    }
    if (!stream.isValid()) {
        arguments_ = RPCArguments();
        return;
    }
    // Walks the arguments in signature order and gives each string-entry element the next string,
    // so every element of a vector of entries takes one in turn.
    std::size_t next = 0;
    for (std::size_t a = 0; a < read.size() && next < strings.size(); ++a) {
        if (IsStringEntry(method_.arguments[a].type)) {
            for (RPCValue& element : read.elementsToFill(a)) {
                element = strings[next++];
            }
        }
    }
    argumentsValid_ = true;
}

void RPCEvent::process(EventConnection* connection) {
    // Nothing runs after a failed or missing unpack.
    if (!argumentsValid_) {
        return;
    }
    if (connection == nullptr) {
        // Without a connection there is nowhere to cache the answer, so the check runs every time.
        if (checkTarget(connection)) {
            invoke(connection, arguments_);
        }
        return;
    }
    // The check is a cast of the connection to the declaring class: asked once per class.
    const std::type_info& rpcClass = typeid(*this);
    EventConnection::TargetCheck& last = connection->lastTargetCheck_;
    // The connection remembers only the last RPC class and its answer, so RPCs of alternating
    // classes are checked each time.
    if (last.rpcClass != &rpcClass) {
        last = {&rpcClass, checkTarget(connection)};
    }
    if (last.accepted) {
        invoke(connection, arguments_);
    }
}

}  // namespace HNet
