SELECT 'hh24:mi:ss', "x:y" /* :c */ -- :d
 FROM T WHERE K = :1