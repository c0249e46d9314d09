Option Explicit

Dim greeting
greeting = "Hello, world!"
MsgBox greeting
