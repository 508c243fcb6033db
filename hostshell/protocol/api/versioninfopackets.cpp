/*
 * Asks for the newest version and copies its description from a successful reply. Values are kept
 * as text, so sizes, times and the force mark need converting by whoever uses them.
 */
#include "versioninfopackets.h"

#include "jsonfields.h"

namespace protocol {

void VersionInfoReqPacket::marshal()
{
    HttpPacketBase::marshal();
    // The only field this request adds under data, written as the JSON number 0.
    json.setValue("data/emptytag", JsonKindNumber, L"0");
}

void VersionInfoRespPacket::readFields()
{
    // On failure the members stay empty, so an empty versionCode can mean a failed request.
    if (!isSuccess())
        return;
    id = jsonText(json, "data/id");
    versionCode = jsonText(json, "data/versionCode");
    versionName = jsonText(json, "data/versionName");
    downloadUrl = jsonText(json, "data/downloadUrl");
    iconUrl = jsonText(json, "data/iconUrl");
    force = jsonText(json, "data/force");
    description = jsonText(json, "data/description");
    uploadTime = jsonText(json, "data/uploadTime");
    packageSize = jsonText(json, "data/packageSize");
    headMD5 = jsonText(json, "data/headMD5");
    tailCrc = jsonText(json, "data/tailCrc");
    hashSize = jsonText(json, "data/hashSize");
    createTime = jsonText(json, "data/createTime");
    modifyTime = jsonText(json, "data/modifyTime");
}

VersionInfoHttpRequestDelegate::VersionInfoHttpRequestDelegate()
{
    setUrl(apiUrl("ClientInfoApiController/upgrade"));
}

} // namespace protocol
