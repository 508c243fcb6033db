#include "avcconfigrecord.h"

namespace {

constexpr size_t kMaxParameterSetBytes = 0xFFFF;

void appendParameterSet(std::string& out, const nalunits::NalView& set)
{
    out.push_back(static_cast<char>(set.size >> 8));
    out.push_back(static_cast<char>(set.size & 0xFF));
    out.append(reinterpret_cast<const char*>(set.data), set.size);
}

} // namespace

std::string buildAvcConfigRecord(const nalunits::NalView& sps, const nalunits::NalView& pps)
{
    if (sps.size < 4 || pps.empty() || sps.size > kMaxParameterSetBytes || pps.size > kMaxParameterSetBytes)
        return {};
    std::string record;
    record.reserve(11 + sps.size + pps.size);
    record.push_back(0x01);  // configurationVersion
    // profile_idc, the constraint flags and level_idc follow the SPS header byte.
    record.append(reinterpret_cast<const char*>(sps.data + 1), 3);
    record.push_back(static_cast<char>(0xFF));  // reserved bits, lengthSizeMinusOne = 3
    record.push_back(static_cast<char>(0xE1));  // reserved bits, one SPS
    appendParameterSet(record, sps);
    record.push_back(0x01);  // one PPS
    appendParameterSet(record, pps);
    return record;
}
