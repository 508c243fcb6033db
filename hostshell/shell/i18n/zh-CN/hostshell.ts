<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>account</source>
        <translation>账号</translation>
    </message>
    <message>
        <source>password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>verify code</source>
        <translation>验证码</translation>
    </message>
    <message>
        <source>change one</source>
        <translation>换一张</translation>
    </message>
    <message>
        <source>remember password</source>
        <translation>记住密码</translation>
    </message>
    <message>
        <source>auto login</source>
        <translation>自动登录</translation>
    </message>
    <message>
        <source>register account</source>
        <translation>注册账号</translation>
    </message>
    <message>
        <source>forget password</source>
        <translation>忘记密码</translation>
    </message>
    <message>
        <source>logining...</source>
        <translation>正在登录...</translation>
    </message>
    <message>
        <source>tavix live</source>
        <translation>Tavix 直播</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>加载中...</translation>
    </message>
    <message>
        <source>subscriber:0</source>
        <translation>订阅：0</translation>
    </message>
    <message>
        <source>start live</source>
        <translation>开始直播</translation>
    </message>
    <message>
        <source>cancel live</source>
        <translation>取消直播</translation>
    </message>
    <message>
        <source>stop live</source>
        <translation>停止直播</translation>
    </message>
    <message>
        <source>apply live</source>
        <translation>申请直播</translation>
    </message>
    <message>
        <source>you have no access to live</source>
        <translation>您还没有直播权限</translation>
    </message>
    <message>
        <source>please contact qq group:</source>
        <translation>请联系QQ群：</translation>
    </message>
    <message>
        <source>preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>manager</source>
        <translation>房管</translation>
    </message>
    <message>
        <source>add camera</source>
        <translation>添加摄像头</translation>
    </message>
    <message>
        <source>add text</source>
        <translation>添加文字</translation>
    </message>
    <message>
        <source>add image</source>
        <translation>添加图片</translation>
    </message>
    <message>
        <source>Open Hostshell</source>
        <translation>打开主界面</translation>
    </message>
    <message>
        <source>about</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>注销</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
</context>
<context>
    <name>LoginWindowEx</name>
    <message>
        <source>please input your name</source>
        <translation>请输入账号</translation>
    </message>
    <message>
        <source>please input your password</source>
        <translation>请输入密码</translation>
    </message>
    <message>
        <source>passport length invalid</source>
        <translation>账号长度不正确</translation>
    </message>
    <message>
        <source>password length invalid</source>
        <translation>密码长度应为6到20位</translation>
    </message>
    <message>
        <source>verify code can not be empty</source>
        <translation>验证码不能为空</translation>
    </message>
    <message>
        <source>something is wrong, please try again</source>
        <translation>出了点问题，请重新登录</translation>
    </message>
    <message>
        <source>please input verify code</source>
        <translation>请输入验证码</translation>
    </message>
    <message>
        <source>verify code is wrong</source>
        <translation>验证码错误</translation>
    </message>
    <message>
        <source> passport or password error</source>
        <translation>账号或密码错误</translation>
    </message>
    <message>
        <source>login in time out ,please try again</source>
        <translation>登录超时，请重试</translation>
    </message>
    <message>
        <source>the test server in config.ini is not usable</source>
        <translation>config.ini 中的测试服务器地址无效</translation>
    </message>
    <message>
        <source>login failed, error code :%1</source>
        <translation>登录失败，错误码：%1</translation>
    </message>
    <message>
        <source>over due locked error</source>
        <translation>账号已过期，被锁定</translation>
    </message>
    <message>
        <source>black list locked error</source>
        <translation>账号在黑名单中，被锁定</translation>
    </message>
    <message>
        <source>system locked error</source>
        <translation>账号被系统锁定</translation>
    </message>
    <message>
        <source>safety locked error</source>
        <translation>账号因安全原因被锁定</translation>
    </message>
    <message>
        <source>user locked error</source>
        <translation>账号被用户锁定</translation>
    </message>
    <message>
        <source>locked error, error code:%1</source>
        <translation>账号被锁定，错误码：%1</translation>
    </message>
</context>
<context>
    <name>AccountListViewItem</name>
    <message>
        <source>delete account</source>
        <translation>删除账号</translation>
    </message>
</context>
<context>
    <name>AnchorInfoWidget</name>
    <message>
        <source>loading...</source>
        <translation>加载中...</translation>
    </message>
    <message>
        <source>subscriber:%1</source>
        <translation>订阅：%1</translation>
    </message>
</context>
<context>
    <name>LiveOperationWidget</name>
    <message>
        <source>live is not started yet</source>
        <translation>直播尚未开始</translation>
    </message>
    <message>
        <source>please start live first</source>
        <translation>请先开始直播</translation>
    </message>
    <message>
        <source>live tip</source>
        <translation>直播提示</translation>
    </message>
    <message>
        <source>you have no access to live</source>
        <translation>您还没有直播权限</translation>
    </message>
</context>
<context>
    <name>LiveLogic</name>
    <message>
        <source>you are living now</source>
        <translation>您正在直播</translation>
    </message>
    <message>
        <source>the settings could not be saved, please check the disk space or the folder permissions</source>
        <translation>设置未能保存，请检查磁盘空间或文件夹权限</translation>
    </message>
    <message>
        <source>please stop the live before quit</source>
        <translation>请先停止直播再退出</translation>
    </message>
    <message>
        <source>live tip</source>
        <translation>直播提示</translation>
    </message>
</context>
<context>
    <name>LoginLogic</name>
    <message>
        <source>tavix live tool</source>
        <translation>Tavix 直播助手</translation>
    </message>
</context>
<context>
    <name>DataCenter</name>
    <message>
        <source>others</source>
        <translation>其他</translation>
    </message>
</context>
<context>
    <name>mainEntry</name>
    <message>
        <source>only one instance can run</source>
        <translation>程序已经在运行</translation>
    </message>
    <message>
        <source>the program cannot start: %1 is not a file, please remove it</source>
        <translation>程序无法启动：%1 不是普通文件，请将其删除</translation>
    </message>
    <message>
        <source>the program cannot start: its data folder %1 cannot be made or written (%2)</source>
        <translation>程序无法启动：无法创建或写入数据文件夹 %1（%2）</translation>
    </message>
    <message>
        <source>live tip</source>
        <translation>直播提示</translation>
    </message>
</context>
</TS>
