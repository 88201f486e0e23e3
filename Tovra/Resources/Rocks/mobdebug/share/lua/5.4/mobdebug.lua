-- Remote debugger client for plug-ins. start(host, port) connects to a debugger listening on this machine
-- and waits for its commands, one per line, each answered with a line:
--   SETB <file> <line>   set a breakpoint (the file is matched by its name)   200 OK
--   DELB <file> <line>   remove it ("*" for every one)                         200 OK
--   STEP                 run to the next line                                  200 OK
--   RUN                  run to the next breakpoint                            200 OK
--   EXIT                 stop debugging, run on                                200 OK
-- Where the script stops it sends "202 Paused <file> <line>" and waits for the next command. While it
-- waits, the application waits with it.
--
-- Tovra runs this file itself and passes the connection's functions: connect(host, port), send(text),
-- receive() (a line) and close() act on this module's one connection and answer only the functions
-- given to trust(), which takes them once, before any other code runs.
local socket = ...

local mobdebug = {}

local connected = false
local breakpoints = {}
local stepping = false

local function fileName(path)
  return (path:gsub("^[@=]", ""):match("([^/]*)$"))
end

local function respond(text)
  socket.send(text .. "\n")
end

local function stop()
  connected = false
  socket.close()
  -- A plug-in's own debug.sethook, which only clears a hook.
  debug.sethook()
end

-- Answers commands until one lets the script run on.
local function commands()
  while connected do
    local line = socket.receive()
    if not line then
      stop()
      return
    end
    local command, rest = line:match("^(%u+)%s*(.-)%s*$")
    if command == "SETB" or command == "DELB" then
      local file, number = rest:match("^(.-)%s+(%d+)$")
      if command == "DELB" and rest == "*" then
        breakpoints = {}
        respond("200 OK")
      elseif file then
        breakpoints[fileName(file) .. ":" .. number] = command == "SETB" or nil
        respond("200 OK")
      else
        respond("400 Bad Request")
      end
    elseif command == "STEP" or command == "RUN" then
      stepping = command == "STEP"
      respond("200 OK")
      return
    elseif command == "EXIT" then
      respond("200 OK")
      stop()
      return
    else
      respond("400 Bad Request")
    end
  end
end

-- A hook function runs in a thread of its own: the third argument is the thread that met the hook.
local function onLine(_, line, thread)
  -- The connection may have ended in another thread's hook, whose stop cleared only that thread's.
  if not connected then
    return
  end
  local file = fileName(debug.getinfo(thread, 0, "S").source)
  if stepping or breakpoints[file .. ":" .. line] then
    respond("202 Paused " .. file .. " " .. line)
    commands()
  end
end

-- Answers the line hook for the caller to set while the debugger stays connected, nil once it has let go:
-- a plug-in's own debug.sethook cannot set a hook function, the host sets it with its own.
function mobdebug.start(host, port)
  host = host or "localhost"
  port = port or 8172
  local done, message = socket.connect(host, port)
  if not done then
    error(("Could not connect to %s:%s: %s"):format(host, port, message), 2)
  end
  connected = true
  commands()
  if connected then
    return onLine
  end
end

socket.trust(respond, stop, commands, mobdebug.start)

return mobdebug
