unit MainU; 
  
procedure Main; 
begin 
  ResultValue := Copy('abc', 2, 6)
end; 
  
end. 
