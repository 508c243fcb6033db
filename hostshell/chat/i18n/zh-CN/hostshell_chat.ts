<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>chat message</source>
        <translation>聊天消息</translation>
    </message>
    <message>
        <source>please input you want to send message</source>
        <translation>请输入要发送的消息</translation>
    </message>
    <message>
        <source>send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>cancel aban</source>
        <translation>解除禁言</translation>
    </message>
</context>
<context>
    <name>ChatMessageWindow</name>
    <message>
        <source>all message</source>
        <translation>全部消息</translation>
    </message>
    <message>
        <source>gift message</source>
        <translation>礼物消息</translation>
    </message>
    <message>
        <source>ban list</source>
        <translation>禁言列表</translation>
    </message>
</context>
<context>
    <name>ChatTextEdit</name>
    <message>
        <source>send </source>
        <translation>送出</translation>
    </message>
    <message>
        <source>*%1</source>
        <translation>×%1</translation>
    </message>
    <message>
        <source>cancelBan</source>
        <translation>解除禁言</translation>
    </message>
    <message>
        <source>ban</source>
        <translation>禁言</translation>
    </message>
</context>
<context>
    <name>BanMgrWidgetItem</name>
    <message>
        <source>had canceled ban</source>
        <translation>已解除禁言</translation>
    </message>
    <message>
        <source>cancel aban</source>
        <translation>解除禁言</translation>
    </message>
</context>
</TS>
