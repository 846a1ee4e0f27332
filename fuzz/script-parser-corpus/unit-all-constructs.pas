unit MainU;

interface

uses SysUtils, Classes;

implementation

const
  Greeting = 'Hello';

var
  Counter: Integer;

function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;

procedure Swap(var a, b: Integer);
var
  t: Integer;
begin
  t := a; a := b; b := t;
end;

procedure Main;
var
  i, x, y: Integer;
  s: string;
  sl: TStringList;
  arr: array[1..5] of Integer;
  d: array of string;
begin
  s := '';
  for i := 1 to 10 do
    s := s + IntToStr(i) + ',';
  ShowMessage(s);
  ShowMessage(IntToStr(Fib(20)));
  x := 1; y := 2;
  Swap(x, y);
  ShowMessage(Format('%d %d %s %5.2f', [x, y, Greeting, 3.14159]));
  sl := TStringList.Create;
  try
    sl.Add('banana'); sl.Add('apple'); sl.Add('Cherry');
    sl.Sort;
    ShowMessage(sl.CommaText);
    ShowMessage(sl[0] + ' ' + sl.Strings[2]);
  finally
    sl.Free;
  end;
  for i := Low(arr) to High(arr) do arr[i] := i * i;
  ShowMessage(IntToStr(arr[5]));
  SetLength(d, 3);
  d[0] := 'a'; d[2] := 'c';
  ShowMessage(IntToStr(Length(d)) + d[2]);
  case x of
    1: ShowMessage('one');
    2: ShowMessage('two');
  else
    ShowMessage('other');
  end;
  try
    raise Exception.Create('boom');
  except
    on E: Exception do ShowMessage('caught ' + E.Message);
  end;
  ShowMessage(Copy('Hello World', 7, 100) + '|' + IntToStr(Pos('o', 'Hello')));
  ShowMessage(FloatToStr(Round(2.5)) + ' ' + FloatToStr(Round(3.5)) + ' ' + FloatToStr(1/3));
  ShowMessage('It''s' + #13#10 + 'ok');
  ResultValue := 'done';
end;

end.
