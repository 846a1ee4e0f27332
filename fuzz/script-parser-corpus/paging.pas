unit MainU;
procedure Main;
var
  js: string;
begin
  js := 'var a = document.querySelector(".next"); if (a) { a.click(); alert("{hadGoNext}"); } else alert("{NoneGoNext}");';
  ExecuteJScript(js);
  AddLog('paged by code');
end;
end.
