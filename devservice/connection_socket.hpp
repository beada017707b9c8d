// The accepted socket behind one request, for the two things the HTTP library
// does not offer a handler: dropping a connection without any answer, and
// noticing that the peer of a long-lived stream has gone. Linux only.
#pragma once

namespace quillmark::devservice {

// The socket whose own port is `localPort` and whose peer's port is
// `remotePort`, or -1. The HTTP library owns it: never close it.
int connectionSocket(int localPort, int remotePort);

// Ends the connection both ways at once; the peer sees it close with no answer.
void dropConnection(int socket);

// True when the peer has closed its side or the connection failed.
bool peerHasClosed(int socket);

}  // namespace quillmark::devservice
