<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>video setting</source>
        <translation>视频设置</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>test net</source>
        <translation>测试网速</translation>
    </message>
    <message>
        <source>test net description text 0</source>
        <translation>根据上传网速自动推荐码率，</translation>
    </message>
    <message>
        <source>test net description text 1</source>
        <translation>测试约需 5 秒</translation>
    </message>
    <message>
        <source>The speed test is unavailable while live</source>
        <translation>直播中无法测速</translation>
    </message>
    <message>
        <source>rate setting(kbps)</source>
        <translation>码率设置(kbps)</translation>
    </message>
    <message>
        <source>rate setting description 0</source>
        <translation>码率越高画面越清晰，</translation>
    </message>
    <message>
        <source>rate setting description 1</source>
        <translation>对上传网速的要求也越高</translation>
    </message>
    <message>
        <source>25(r)</source>
        <translation>25(推荐)</translation>
    </message>
    <message>
        <source>frame setting(fps)</source>
        <translation>帧率设置(fps)</translation>
    </message>
    <message>
        <source>frame setting description 0</source>
        <translation>帧率越高画面越流畅，占用的资源也越多</translation>
    </message>
    <message>
        <source>resolution setting</source>
        <translation>分辨率设置</translation>
    </message>
    <message>
        <source>resolution setting description 0</source>
        <translation>分辨率越高画面越大，需要的码率也越高</translation>
    </message>
    <message>
        <source>record setting</source>
        <translation>录制设置</translation>
    </message>
    <message>
        <source>select</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>mic device</source>
        <translation>麦克风设备</translation>
    </message>
    <message>
        <source>system device</source>
        <translation>系统声音设备</translation>
    </message>
    <message>
        <source>this setting takes effect after starting live</source>
        <translation>此设置在开始直播后生效</translation>
    </message>
    <message>
        <source>mic denoise</source>
        <translation>麦克风降噪</translation>
    </message>
    <message>
        <source>mic denoise description 0</source>
        <translation>向右拖动降噪越强，可滤掉环境噪音，</translation>
    </message>
    <message>
        <source>mic denoise description 1</source>
        <translation>过强时轻声说话也会被滤掉</translation>
    </message>
    <message>
        <source>room manager</source>
        <translation>房间管理</translation>
    </message>
    <message>
        <source>open key word</source>
        <translation>开启关键词过滤</translation>
    </message>
    <message>
        <source>input key words...</source>
        <translation>请输入关键词...</translation>
    </message>
    <message>
        <source>words being stuffed</source>
        <translation>含有关键词的弹幕将被屏蔽</translation>
    </message>
    <message>
        <source>splite words with |</source>
        <translation>多个关键词请用 | 分隔</translation>
    </message>
    <message>
        <source>net test</source>
        <translation>网速测试</translation>
    </message>
    <message>
        <source>net testing...</source>
        <translation>正在测试网速...</translation>
    </message>
    <message>
        <source>settings will be done automatically after testing</source>
        <translation>测试完成后将自动完成设置</translation>
    </message>
    <message>
        <source>you can start live now</source>
        <translation>现在可以开始直播了</translation>
    </message>
    <message>
        <source>settings were done automatically</source>
        <translation>已自动完成设置</translation>
    </message>
    <message>
        <source>window will be closed</source>
        <translation>秒后关闭窗口</translation>
    </message>
    <message>
        <source>net test got no result</source>
        <translation>网速测试没有结果</translation>
    </message>
    <message>
        <source>please check the network and test again</source>
        <translation>请检查网络后重新测试</translation>
    </message>
    <message>
        <source>live preview</source>
        <translation>直播预览</translation>
    </message>
    <message>
        <source>about tavix velvane</source>
        <translation>关于 Tavix Velvane</translation>
    </message>
    <message>
        <source>copyright tavix velvane</source>
        <translation>版权所有 © Tavix Velvane</translation>
    </message>
    <message>
        <source>thanks to Qt</source>
        <translation>感谢 Qt</translation>
    </message>
</context>
<context>
    <name>VideoSettingWindow</name>
    <message>
        <source>video setting</source>
        <translation>视频设置</translation>
    </message>
    <message>
        <source>audio setting</source>
        <translation>音频设置</translation>
    </message>
</context>
<context>
    <name>AboutWindow</name>
    <message>
        <source>version:%1</source>
        <translation>版本：%1</translation>
    </message>
</context>
</TS>
