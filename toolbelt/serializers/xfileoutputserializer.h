#pragma once
// A buffered binary writer to a file. It is itself a signal: it is emitted
// whenever a flush stores fewer bytes than it held (those bytes are lost, and
// writing goes on).

#include "serializeroutputs.h"
#include "sigslot.h"
#include "toolbelt_global.h"
#include "xfile.h"

#include <cstdint>
#include <memory>
#include <string>

class TOOLBELT_EXPORT XFileOutputSerializer : public xsignals::signal<void()>,
                                              public SerializerOutputs<XFileOutputSerializer> {
public:
    // Seek origins, as those of Serializer.
    enum Origin : uint32_t { FromBegin = 0, FromCurrent = 1, FromEnd = 2 };

    XFileOutputSerializer();
    // Writes what is still buffered, then closes.
    ~XFileOutputSerializer() override;
    XFileOutputSerializer(const XFileOutputSerializer&) = delete;
    XFileOutputSerializer& operator=(const XFileOutputSerializer&) = delete;

    // A `bufferSize` of 0 takes the default of 65536 bytes. Closes a file
    // held before. True when the file is open.
    int Open(const std::wstring& path, uint32_t disposition, uint32_t bufferSize = 0);
    int IsOpen() const { return m_file.IsOpen(); }
    int IsLoading() const { return 0; }
    // The file position plus what is buffered.
    uint64_t GetPos() const;
    // Every byte handed to Serialize since Open.
    uint64_t GetTotalWritten() const { return m_totalBytes; }
    // Buffers the bytes; the buffer goes to the file whenever it is full and
    // more arrive. False before Open and after Close.
    int Serialize(const void* data, uint32_t size);
    // Flushes, then moves the file position; returns the new position, or
    // XFile::kInvalidPos.
    uint64_t Seek(int64_t offset, uint32_t origin);
    // Flushes and closes; a second Close does nothing.
    void Close();

private:
    friend class SerializerOutputs<XFileOutputSerializer>;
    void outputBytes(const void* data, uint32_t size) { Serialize(data, size); }
    void flushBuffer();

    XFile m_file;
    uint32_t m_usedBytes = 0;
    uint32_t m_capacityBytes = 0;
    uint64_t m_totalBytes = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
};
