// The CPU-bound unit of garner-bench-script and garner-bench-commands, the same program as
// script_cpu.py. AddLog marks the end of a section (garner-tool script run prints the names).
unit MainU;
function Collatz(n: Integer): Integer;
var steps: Integer;
begin
  steps := 0;
  while n <> 1 do
  begin
    if n mod 2 = 0 then n := n div 2 else n := 3 * n + 1;
    steps := steps + 1;
  end;
  Result := steps;
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

procedure Main;
var
  i, total: Integer;
  x: Double;
  s: string;
  L: TStringList;
begin
  total := 0;
  AddLog('start');
  for i := 1 to 30000 do total := total + Collatz(i);
  AddLog('collatz');
  x := 0;
  for i := 1 to 1000000 do x := x + Sqrt(i) * 0.5 / (i + 1);
  AddLog('float');
  s := '';
  for i := 1 to 100000 do s := s + IntToStr(i mod 10);
  AddLog('string');
  total := total + Fib(22);
  AddLog('fib');
  L := TStringList.Create;
  for i := 1 to 100000 do L.Add(IntToStr((i * 7919) mod 100003));
  L.Sort;
  AddLog('list');
  ResultValue := IntToStr(total) + ' ' + FormatFloat('0.000', x) + ' ' + IntToStr(Length(s)) + ' ' + L[0] + ' ' + L[L.Count - 1];
  L.Free;
end;
end.
