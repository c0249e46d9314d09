<%@ page contentType="text/html; charset=UTF-8" pageEncoding="UTF-8" %>
<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="UTF-8">
  <title>Untitled</title>
</head>
<body>
  <% String greeting = "Hello, world!"; %>
  <p><%= greeting %></p>
</body>
</html>
