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
    <name>QObject</name>
    <message>
        <source>start live setting</source>
        <translation>开始直播设置</translation>
    </message>
    <message>
        <source>select live type</source>
        <translation>选择直播方式</translation>
    </message>
    <message>
        <source>Desk Region Live</source>
        <translation>桌面区域直播</translation>
    </message>
    <message>
        <source>Window Live</source>
        <translation>窗口直播</translation>
    </message>
    <message>
        <source>Desk Region Live description 0</source>
        <translation>在屏幕上拖出要直播的区域，</translation>
    </message>
    <message>
        <source>Desk Region Live description 1</source>
        <translation>或点击一个窗口直接选中它；</translation>
    </message>
    <message>
        <source>Desk Region Live description 2</source>
        <translation>橙色框内的画面就是观众看到的画面。</translation>
    </message>
    <message>
        <source>input live title</source>
        <translation>输入直播标题</translation>
    </message>
    <message>
        <source>input live title...</source>
        <translation>输入直播标题……</translation>
    </message>
    <message>
        <source>select live game</source>
        <translation>选择直播游戏</translation>
    </message>
</context>
<context>
    <name>StartLiveSettingsWindow</name>
    <message>
        <source>Select a window!</source>
        <translation>请选择一个窗口！</translation>
    </message>
    <message>
        <source>please input live title is empty</source>
        <translation>直播标题不能为空，请输入直播标题</translation>
    </message>
    <message>
        <source>live title have illegality word</source>
        <translation>直播标题含有违规词语</translation>
    </message>
    <message>
        <source>set live info fail, please set the info again</source>
        <translation>设置直播信息失败，请重新设置</translation>
    </message>
</context>
<context>
    <name>DEngineMgr</name>
    <message>
        <source>requiring living...</source>
        <translation>正在请求直播……</translation>
    </message>
    <message>
        <source>Live is now successfully started...</source>
        <translation>直播已成功开始……</translation>
    </message>
    <message>
        <source>request live failed:%1</source>
        <translation>请求直播失败：%1</translation>
    </message>
    <message>
        <source>Stop living! you sure?</source>
        <translation>确定要停止直播吗？</translation>
    </message>
    <message>
        <source>Stop record living! you sure?</source>
        <translation>确定要停止录制吗？</translation>
    </message>
    <message>
        <source>Local record successfully started.</source>
        <translation>本地录制已开始。</translation>
    </message>
    <message>
        <source>Local record saved.</source>
        <translation>本地录制已保存。</translation>
    </message>
    <message>
        <source>local record failed.</source>
        <translation>本地录制失败：</translation>
    </message>
    <message>
        <source>network too slow please switch low bitrate</source>
        <translation>网络太慢，请切换到较低的码率</translation>
    </message>
    <message>
        <source>the followed window was closed: the live has ended</source>
        <translation>直播的窗口已关闭，直播已结束。</translation>
    </message>
    <message>
        <source>the recording was saved in %1</source>
        <translation>录制文件已保存到：%1</translation>
    </message>
</context>
<context>
    <name>DesktopVelvaneBarWindow</name>
    <message>
        <source>Start live</source>
        <translation>开始直播</translation>
    </message>
    <message>
        <source>Stop live</source>
        <translation>停止直播</translation>
    </message>
    <message>
        <source>add camera</source>
        <translation>添加摄像头</translation>
    </message>
    <message>
        <source>delete camera</source>
        <translation>移除摄像头</translation>
    </message>
    <message>
        <source>video record</source>
        <translation>本地录制</translation>
    </message>
    <message>
        <source>end record</source>
        <translation>结束录制</translation>
    </message>
    <message>
        <source>full screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>mini toolbar</source>
        <translation>收起工具栏</translation>
    </message>
    <message>
        <source>open setting window</source>
        <translation>打开设置窗口</translation>
    </message>
    <message>
        <source>close setting window</source>
        <translation>关闭设置窗口</translation>
    </message>
    <message>
        <source>open preview window</source>
        <translation>打开预览窗口</translation>
    </message>
    <message>
        <source>close preview window</source>
        <translation>关闭预览窗口</translation>
    </message>
    <message>
        <source>open gift window</source>
        <translation>打开礼物窗口</translation>
    </message>
    <message>
        <source>close gift window</source>
        <translation>关闭礼物窗口</translation>
    </message>
    <message>
        <source>open chat window</source>
        <translation>打开聊天窗口</translation>
    </message>
    <message>
        <source>close chat window</source>
        <translation>关闭聊天窗口</translation>
    </message>
    <message>
        <source>Start live before recoring!</source>
        <translation>请先开始直播再录制！</translation>
    </message>
</context>
<context>
    <name>DesktopLiveRegionBoxWidget</name>
    <message>
        <source>screen capture</source>
        <translation>屏幕采集</translation>
    </message>
    <message>
        <source>viewer count: %1 cpu: %2</source>
        <translation>观众：%1  CPU：%2%</translation>
    </message>
    <message>
        <source>viewer count: %1 cpu: detected failed</source>
        <translation>观众：%1  CPU：检测失败</translation>
    </message>
</context>
<context>
    <name>RecordingStatusWindow</name>
    <message>
        <source>recording...</source>
        <translation>录制中</translation>
    </message>
</context>
<context>
    <name>DesktopLiveMinBarWindow</name>
    <message>
        <source>show toolbar</source>
        <translation>展开工具栏</translation>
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
    <name>PreviewCombineLogic</name>
    <message>
        <source>pic %1</source>
        <translation>图片 %1</translation>
    </message>
    <message>
        <source>text %1</source>
        <translation>文字 %1</translation>
    </message>
    <message>
        <source>gamepic</source>
        <translation>游戏画面</translation>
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
