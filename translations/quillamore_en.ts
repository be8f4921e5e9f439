<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Commands</name>
    <message numerus="yes">
        <source>%n window(s)</source>
        <translation>
            <numerusform>%n window</numerusform>
            <numerusform>%n windows</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LayoutRules</name>
    <message numerus="yes">
        <source>%n window(s)</source>
        <translation>
            <numerusform>%n window</numerusform>
            <numerusform>%n windows</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Names</name>
    <message numerus="yes">
        <source>Use a name of %n character(s) or fewer.</source>
        <translation>
            <numerusform>Use a name of %n character or fewer.</numerusform>
            <numerusform>Use a name of %n characters or fewer.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message numerus="yes">
        <source>%n-display setup</source>
        <translation>
            <numerusform>%n-display setup</numerusform>
            <numerusform>%n-display setup</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RestoreResult</name>
    <message numerus="yes">
        <source>%n window(s) in place.</source>
        <translation>
            <numerusform>%n window in place.</numerusform>
            <numerusform>%n windows in place.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ViewRules</name>
    <message numerus="yes">
        <source>%n saved window(s) · %1 %2</source>
        <translation>
            <numerusform>%n saved window · %1 %2</numerusform>
            <numerusform>%n saved windows · %1 %2</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillamore::Controller</name>
    <message numerus="yes">
        <source>Saved %n window(s) for %1.</source>
        <translation>
            <numerusform>Saved %n window for %1.</numerusform>
            <numerusform>Saved %n windows for %1.</numerusform>
        </translation>
    </message>
</context>
</TS>
