unit MainU; 
  
procedure Main; 
begin 
  ResultValue := Trim(GetDeliBack('a@b', '@'))
end; 
  
end. 
