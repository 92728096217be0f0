#pragma once
// TGStream: the framework's byte stream with typed little-endian reads and writes, optionally in
// front of an inner stream that serves what this stream does not implement itself.

#include <cstdint>

class TGStream {
public:
    // Thrown by the strict typed reads when fewer bytes arrive than were asked for.
    struct ReadFailed {
        int32_t asked;
        int32_t read;
    };

    // Values of the state (GetError).
    enum : int32_t {
        STATE_OK = 0,
        STATE_WRONG_DIRECTION = 1,  // read on a write buffer, or write on a read buffer
        STATE_END_OF_DATA = 2,      // a read ran out of data
        STATE_SEEK_FAILED = 4,
        STATE_OUT_OF_MEMORY = 5,
        STATE_OVERFLOW = 6,        // null buffer, text longer than its buffer, write past a full buffer
        STATE_FILE_ERROR = 7,      // open failed, or a file read or write came up short
        STATE_SEEK_PAST_DATA = 9,  // the data ended before a seek target was reached
    };

    // Seek origins.
    enum : int32_t { ORIGIN_BEGIN = 0, ORIGIN_CURRENT = 1, ORIGIN_END = 2 };

    static constexpr int32_t NAME_CAPACITY = 260;

    // A stream in front of `inner` (may be null). The stream does not own `inner`; derived
    // streams that own theirs say so.
    explicit TGStream(TGStream* inner = nullptr);
    TGStream(const TGStream&) = delete;
    TGStream& operator=(const TGStream&) = delete;

    // --- Life ---
    // Without an inner stream true; else the inner stream's Sync, and on success its name is copied.
    virtual bool Sync();
    // Closes the inner stream and clears the name.
    virtual void Close();
    virtual ~TGStream();

    // --- Bytes and texts ---
    // Reads up to `count` bytes; returns the number read. The base passes to the inner stream
    // (0 without one).
    virtual int32_t Read(void* buffer, int32_t count);
    // Writes up to `count` bytes; returns the number written.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;

    // Reads bytes one at a time up to and including `delimiter` (or a zero byte, or the end of the
    // data, or capacity - 1 bytes), drops every carriage return, terminates the text. Returns the
    // bytes read, carriage returns included. A full buffer before the end of the data sets
    // STATE_OVERFLOW. Capacity 0 returns 0; capacity 1 stores only the terminator.
    virtual int32_t ReadLine(char* buffer, int32_t capacity, char delimiter);
    // Writes the text without terminator, putting a carriage return before every line feed that
    // does not follow one. Returns the bytes written, inserted ones included; null writes nothing.
    virtual int32_t WriteText(const char* text);
    // Reads a 4-byte length and that many bytes into `buffer`, terminated. Returns the bytes read.
    // A length of capacity or more sets STATE_OVERFLOW, stores an empty text and reads no
    // characters; a length below 1 stores an empty text and returns 0. A null buffer or a
    // capacity below 1 still takes the length, then sets STATE_OVERFLOW and stores nothing.
    virtual int32_t ReadString(char* buffer, int32_t capacity);
    // Writes the text's byte length as a 4-byte int, then its bytes without terminator (null: length 0).
    virtual int32_t WriteString(const char* text);
    // Writes `value` as decimal text, padded on the left to `width` with '0' (pad non-zero) or ' '.
    virtual int32_t WriteNumber(int32_t value, int32_t width, bool zeroPad);
    // Reads `count` characters and returns the decimal number they start with (leading white space
    // and one sign allowed, clamped to the 32-bit range). Count below 1, or nothing read, gives 0.
    virtual int32_t ReadNumber(int32_t count);
    // Reads a 4-byte length n and a block of n bytes that must end with a zero byte. Returns a new
    // TGMalloc block (the caller frees it with TGFree), or null when n < 1, the data end first or
    // the last byte is not zero. Memory grows only as the data actually arrive, so a hostile
    // length cannot make it allocate beyond the stream's real contents.
    virtual char* ReadNewString();
    // Writes the length including the terminator as a 4-byte int, then the text and terminator;
    // null writes only the int 0.
    virtual int32_t WriteCString(const char* text);
    // In strict mode for its duration, reads 16-bit characters until `delimiter` or a zero
    // character has been stored (it stays in the text) or capacity - 1 characters are stored;
    // terminates the text and returns the characters stored. Running out of data ends the text
    // where it is. Capacity below 2 stores only a terminator.
    virtual int32_t ReadWideLine(char16_t* buffer, int32_t capacity, char16_t delimiter);
    // Writes the 16-bit characters of the text, without terminator or length.
    virtual int32_t WriteWideText(const char16_t* text);

    // --- Typed values ---
    // Little-endian copies of their bytes. Reads marked strict throw ReadFailed
    // when the strict flag is set and the value comes up short; otherwise a short read gives 0.
    // Writes return the bytes written.
    virtual uint16_t ReadWord();  // strict
    virtual int32_t WriteWord(uint16_t value);
    virtual uint32_t ReadLongNoThrow();  // never throws; 0 when short
    virtual int32_t WriteLong(uint32_t value);
    virtual bool ReadBool();  // strict (one byte, non-zero is true)
    virtual int32_t WriteBool(bool value);
    virtual char ReadChar();  // strict
    virtual int32_t WriteChar(char value);
    virtual int16_t ReadShort();  // strict
    virtual int32_t WriteShort(int16_t value);
    virtual int32_t ReadInt();  // strict
    virtual int32_t WriteInt(int32_t value);
    virtual uint32_t ReadUInt();  // strict
    virtual int32_t WriteUInt(uint32_t value);
    virtual float ReadFloat();  // strict
    virtual int32_t WriteFloat(float value);
    virtual double ReadDouble();  // strict
    virtual int32_t WriteDouble(double value);
    virtual int32_t ReadLong();  // strict
    virtual int32_t WriteLong(int32_t value);

    // --- Position and state ---
    // The inner stream's answers by default: size 0, at end true, position -1, seek false,
    // flush true when there is no inner stream.
    virtual int32_t GetSize();
    virtual bool IsAtEnd();
    virtual int32_t Tell();
    // origin: ORIGIN_BEGIN, ORIGIN_CURRENT or ORIGIN_END.
    virtual bool Seek(int32_t offset, int32_t origin);
    virtual bool Flush();
    // Back to STATE_OK.
    virtual void ClearError();
    virtual int32_t GetError();

    // --- Strict mode, name and inner stream ---
    bool IsStrict() const { return strict_; }
    void SetStrict(bool strict) { strict_ = strict; }
    // The file or entry name; empty when none.
    const char* GetName() const { return name_; }
    // Copies the name (cut to NAME_CAPACITY - 1 characters); null clears it.
    void SetName(const char* name);
    TGStream* GetInner() const { return inner_; }

protected:
    void SetError(int32_t state) { state_ = state; }
    void SetInner(TGStream* inner) { inner_ = inner; }

private:
    template <typename T>
    T ReadValue();
    template <typename T>
    int32_t WriteValue(T value);

    int32_t state_ = STATE_OK;
    TGStream* inner_ = nullptr;
    char name_[NAME_CAPACITY] = {};
    bool strict_ = false;
};
