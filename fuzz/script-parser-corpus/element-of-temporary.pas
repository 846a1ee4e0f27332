unit MainU;
function Make: array of Integer;
begin
  SetLength(Result, 3);
end;
procedure Bump(var n: Integer); begin n := n + 1; end;
procedure Main;
begin
  Make()[0] := 5;
  Bump(Make()[0]);
  Inc(Make()[0]);
end;
end.
