unit MainU;
procedure Main;
begin
  ShowMessage(Format('%*d', [2000000000, 1]));
  ShowMessage(DupeString('abcd', $4000000000000000));
  while True do WaintForTime(1);
end;
end.
