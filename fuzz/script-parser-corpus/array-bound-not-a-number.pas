unit MainU;
procedure Main;
var a: array[#7368 .. -1E] of Integer;
  b: array[-9223372036854775807..9223372036854775807] of Integer;
begin
end;
end.
