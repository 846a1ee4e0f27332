unit MainU;
uses SysUtils;
const Marker = '<td class="price">';
procedure Main;
var
  S, V: string;
  P: Integer;
  L: TStringList;
begin
  S := GetHtmlSource_Cur;
  P := Pos(Marker, S);
  if P > 0 then
  begin
    V := Copy(S, P + Length(Marker), 100);
    V := GetDeliPri(V, '</td>');
    L := TStringList.Create;
    try
      L.Delimiter := ';';
      L.DelimitedText := IsMobilePhone(V);
      SetOneValue(L.Values['tel'] + #13#10 + Format('%s=%d', [V, L.Count]));
    finally
      L.Free;
    end;
  end
  else
    SetOneValue('');
end;
end.
