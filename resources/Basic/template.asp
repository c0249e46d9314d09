<%@ Language="VBScript" %>
<% Option Explicit %>
<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="UTF-8">
  <title>Untitled</title>
</head>
<body>
  <% Response.Write "Hello, world!" %>
</body>
</html>
