unit MainU;
const S = [-5..$7FFFFFFFFFFFFFFF];
procedure Main;
begin
  ShowMessage(IntToStr(Length([-5..$7FFFFFFFFFFFFFFF])));
end;
end.
