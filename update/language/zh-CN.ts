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
<context>
    <name>LayerMenu</name>
    <message>
        <source>edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>tofirst</source>
        <translation>置于顶层</translation>
    </message>
    <message>
        <source>tolast</source>
        <translation>置于底层</translation>
    </message>
    <message>
        <source>layermgr</source>
        <translation>图层管理</translation>
    </message>
</context>
<context>
    <name>PreviewContainer</name>
    <message>
        <source>You can add five words at most!</source>
        <translation>最多只能添加五个文字！</translation>
    </message>
    <message>
        <source>camera has add.</source>
        <translation>摄像头已添加。</translation>
    </message>
</context>
<context>
    <name>GamePicLayer</name>
    <message>
        <source>no process/desktop pic</source>
        <translation>暂无窗口或桌面画面</translation>
    </message>
</context>
</TS>
