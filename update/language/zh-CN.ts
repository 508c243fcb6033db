<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>VersionInfoTipWindow</name>
    <message>
        <source>update tips</source>
        <translation>更新提示</translation>
    </message>
    <message>
        <source>current version is deserted</source>
        <translation>当前版本已停用</translation>
    </message>
    <message>
        <source>new version:%1</source>
        <translation>新版本：%1</translation>
    </message>
    <message>
        <source>update:</source>
        <translation>更新内容：</translation>
    </message>
    <message>
        <source>download</source>
        <translation>下载</translation>
    </message>
</context>
</TS>
