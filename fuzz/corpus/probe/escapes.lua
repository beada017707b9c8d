QuillmarkDB = { game = { version = 'caf\195\169 \n\t\r\999\q\'\"' } }
