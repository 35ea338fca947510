// A static web server for the browser tests: one folder on an ephemeral port of 127.0.0.1,
// with the media types a browser checks (a service worker must come as JavaScript). It
// counts what it serves, and can stand for a lost network: offline, it drops every request.
// inject, where given, goes into every HTML page right after <head>: the tests' own script
// for a browser that runs none before the page's; the service worker served then names the
// digests of the pages as served, as it keeps only the bytes it names. maxAge, where given,
// lets the browser keep every file that many seconds without asking again, as many static
// hosts do; without it the browser asks every time.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

const sha256 = (body) => crypto.createHash('sha256').update(body).digest('hex');
const injected = (body, inject) => body.toString('utf8').replace('<head>', '<head>' + inject);

// The worker's text with each page's digest as the page is served with inject in it.
function workerFor(dir, body, inject) {
  let text = body.toString('utf8');
  for (const name of fs.readdirSync(dir).filter((n) => n.endsWith('.html'))) {
    const page = fs.readFileSync(path.join(dir, name));
    text = text.replaceAll(sha256(page), sha256(injected(page, inject)));
  }
  return text;
}

async function serve(dir, {inject, maxAge} = {}) {
  const served = [];
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    if (server.offline) {
      req.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(req.url, 'http://host').pathname).slice(1);
    const file = path.join(dir, path.basename(name));
    served.push(name);
    fs.readFile(file, (err, body) => {
      if (!err && inject && file.endsWith('.html')) body = injected(body, inject);
      if (!err && inject && path.basename(file) === 'sw.js') body = workerFor(dir, body, inject);
      if (err || path.basename(name) !== name) {
        res.writeHead(404, {'Content-Type': 'text/plain'});
        res.end('not found');
        return;
      }
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] ||
                                          'application/octet-stream',
                          'Cache-Control': maxAge ? 'max-age=' + maxAge : 'no-cache'});
      res.end(body);
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  server.offline = false;
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: (name) => 'http://127.0.0.1:' + server.address().port + '/' + name,
    served,
    // The network gone: open connections cut, new requests dropped.
    goOffline() {
      server.offline = true;
      for (const socket of sockets) socket.destroy();
    },
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

module.exports = {serve};
