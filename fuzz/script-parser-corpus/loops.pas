unit MainU;
interface
function Sum(const N: Integer): Int64;
implementation
function Sum(const N: Integer): Int64;
var i: Integer;
begin
  Result := 0;
  i := 0;
  while i < N do begin Inc(i); if i mod 3 = 0 then Continue; Result := Result + i; end;
  repeat Dec(i) until i <= 0;
  for i := N downto 1 do if i in [1, 5..7] then Break;
  case i of 1..3, 7: Exit(1); else Exit; end;
end;
procedure Main;
begin
  try
    ResultValue := IntToStr(Sum(10)) + FormatDateTime('yyyy-mm-dd hh:nn:ss', Now) + #$41;
  except
    on E: EConvertError do raise;
  end;
end;
end.
