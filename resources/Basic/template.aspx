<%@ Page Language="C#" %>
<!DOCTYPE html>
<html lang="en">
<head runat="server">
  <meta charset="UTF-8">
  <title>Untitled</title>
</head>
<body>
  <form id="form1" runat="server">
    <div>
      <% Response.Write("Hello, world!"); %>
    </div>
  </form>
</body>
</html>
