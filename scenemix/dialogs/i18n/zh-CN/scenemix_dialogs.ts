<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>edit layer setting</source>
        <translation>编辑图层</translation>
    </message>
    <message>
        <source>edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>text setting</source>
        <translation>文字设置</translation>
    </message>
    <message>
        <source>textedit</source>
        <translation>文字设置</translation>
    </message>
    <message>
        <source>add text description</source>
        <translation>最多可输入 30 个字</translation>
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
        <source>out of range can't change font.</source>
        <translation>超出预览范围，无法修改字体。</translation>
    </message>
    <message>
        <source>inpute too long text ,auto cut off 100 char. </source>
        <translation>文字过长，已自动截取前 100 个字。</translation>
    </message>
    <message>
        <source>out of range can't input. </source>
        <translation>超出预览范围，无法继续输入。</translation>
    </message>
    <message>
        <source>content is not valid.</source>
        <translation>内容不合法。</translation>
    </message>
    <message>
        <source>can not check word is valid.</source>
        <translation>无法检查文字是否合法。</translation>
    </message>
    <message>
        <source>Text Preview</source>
        <translation>文字预览</translation>
    </message>
    <message>
        <source>image setting</source>
        <translation>图片设置</translation>
    </message>
    <message>
        <source>open picture</source>
        <translation>选择图片</translation>
    </message>
    <message>
        <source>select</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>set transparency</source>
        <translation>透明度</translation>
    </message>
    <message>
        <source>setting tip</source>
        <translation>拖动调整透明度</translation>
    </message>
    <message>
        <source>add image description</source>
        <translation>支持 png、jpg、bmp、gif 图片</translation>
    </message>
    <message>
        <source>reading the picture...</source>
        <translation>正在读取图片...</translation>
    </message>
    <message>
        <source>camera setting</source>
        <translation>摄像头设置</translation>
    </message>
    <message>
        <source>select camera</source>
        <translation>选择摄像头</translation>
    </message>
    <message>
        <source>select size</source>
        <translation>选择分辨率</translation>
    </message>
    <message>
        <source>no camera found</source>
        <translation>未检测到摄像头</translation>
    </message>
</context>
<context>
    <name>ImageSettingWindow</name>
    <message>
        <source>path is no valid</source>
        <translation>图片路径无效</translation>
    </message>
    <message>
        <source>picture too large (%1×%2), choose a smaller picture</source>
        <translation>图片太大（%1×%2），请换一张较小的图片</translation>
    </message>
    <message>
        <source>the picture cannot be read (damaged or incomplete), choose another picture</source>
        <translation>图片无法读取（文件损坏或不完整），请换一张图片</translation>
    </message>
    <message>
        <source>live tip</source>
        <translation>直播提示</translation>
    </message>
    <message>
        <source>Select one file to open</source>
        <translation>选择一个图片文件</translation>
    </message>
    <message>
        <source>Images (*.bmp *.rle *.dib *.jpeg *.jpe *.jps *.pns *.png *.gif *.jpg)</source>
        <translation>图片 (*.bmp *.rle *.dib *.jpeg *.jpe *.jps *.pns *.png *.gif *.jpg)</translation>
    </message>
</context>
</TS>
