// The browser terminal behind the proxies of docs/deploy.md: TLS through
// nginx with a self-signed certificate made here, and two gateways behind
// HAProxy with a sticky cookie, where a reload comes back to the gateway
// that holds the session. Everything on loopback.
//   node proxy_test.mjs GATEWAY DEMO_HOST
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { runSteps, startProgram, tempDir, until } from './browser_fixture.mjs';

const [gatewayPath, demoPath] = process.argv.slice(2);
const dir = tempDir();
const env = { VESTREL_REGISTRY: path.join(dir, 'registry.sqlite'), XDG_RUNTIME_DIR: dir,
              CUPS_SERVER: path.join(dir, 'no-cups.sock') };
const children = [];

// A port the system hands out, released for the proxy to take.
async function freePort() {
  const s = net.createServer();
  await new Promise((r) => s.listen(0, '127.0.0.1', r));
  const { port } = s.address();
  await new Promise((r) => s.close(r));
  return port;
}

async function startGateway(name) {
  const g = startProgram(gatewayPath, ['--listen', '127.0.0.1:0', '--ini', path.join(dir, 'Morva.ini'),
                                       '--state', path.join(dir, name)], /http:\/\/127\.0\.0\.1:(\d+)\//, env);
  children.push(g.child);
  return Number((await g.found)[1]);
}

async function waitPort(port) {
  await until(`port ${port}`, () => new Promise((resolve) => {
    const c = net.connect(port, '127.0.0.1', () => { c.destroy(); resolve(true); });
    c.on('error', () => resolve(false));
  }));
}

async function firstFrame(page) {
  await until('the first frame', () => page.evaluate(() => Number(document.getElementById('screen').dataset.sequence || 0) > 0));
}

async function nginxTls(browser, gatewayPort) {
  const port = await freePort();
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
                           '-keyout', path.join(dir, 'key.pem'), '-out', path.join(dir, 'cert.pem')], { stdio: 'ignore' });
  const conf = path.join(dir, 'nginx.conf');
  fs.writeFileSync(conf, `
worker_processes 1;
pid ${dir}/nginx.pid;
error_log ${dir}/nginx-error.log;
events {}
http {
  access_log off;
  client_body_temp_path ${dir}/nginx-body;
  proxy_temp_path ${dir}/nginx-proxy;
  fastcgi_temp_path ${dir}/nginx-fastcgi;
  uwsgi_temp_path ${dir}/nginx-uwsgi;
  scgi_temp_path ${dir}/nginx-scgi;
  map $http_upgrade $connection_upgrade { default upgrade; '' close; }
  server {
    listen 127.0.0.1:${port} ssl;
    ssl_certificate ${dir}/cert.pem;
    ssl_certificate_key ${dir}/key.pem;
    location / {
      proxy_pass http://127.0.0.1:${gatewayPort};
      proxy_http_version 1.1;
      proxy_set_header Upgrade $http_upgrade;
      proxy_set_header Connection $connection_upgrade;
      proxy_set_header Host $http_host;
      proxy_read_timeout 1h;
      proxy_send_timeout 1h;
    }
  }
}
`);
  const nginx = startProgram('nginx', ['-p', dir, '-c', conf, '-g', 'daemon off; user root;'], /never/);
  nginx.found.catch(() => {});
  children.push(nginx.child);
  await waitPort(port);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(`https://127.0.0.1:${port}/`);
  await firstFrame(page);
  assert.equal(await page.evaluate(() => window.isSecureContext), true);
  await page.reload();
  await firstFrame(page);
  assert.equal(await page.evaluate(() => document.body.dataset.resumed), 'true');
  await context.close();
}

async function haproxySticky(browser, ports) {
  const port = await freePort();
  const conf = path.join(dir, 'haproxy.cfg');
  fs.writeFileSync(conf, `
global
  pidfile ${dir}/haproxy.pid
defaults
  mode http
  timeout connect 5s
  timeout client 1h
  timeout server 1h
  timeout tunnel 1h
frontend morvex_web
  bind 127.0.0.1:${port}
  default_backend gateways
backend gateways
  balance roundrobin
  cookie MORVEXWEB insert indirect nocache httponly
  server gw1 127.0.0.1:${ports[0]} cookie gw1
  server gw2 127.0.0.1:${ports[1]} cookie gw2
`);
  const haproxy = startProgram('haproxy', ['-f', conf, '-db'], /never/);
  haproxy.found.catch(() => {});
  children.push(haproxy.child);
  await waitPort(port);
  const served = new Set();
  for (let i = 0; i < 2; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${port}/`);
    await firstFrame(page);
    const cookie = (await page.cookies()).find((c) => c.name === 'MORVEXWEB');
    assert.ok(cookie, 'HAProxy set its cookie');
    served.add(cookie.value);
    // The reload goes to the same gateway, which still holds the session.
    await page.reload();
    await firstFrame(page);
    assert.equal(await page.evaluate(() => document.body.dataset.resumed), 'true');
    await context.close();
  }
  assert.deepEqual([...served].sort(), ['gw1', 'gw2'], 'both gateways served a page');
}

await runSteps(children, async (launch) => {
  const demo = startProgram(demoPath, ['--ini', path.join(dir, 'Morva.ini')], /\d+/, env);
  children.push(demo.child);
  await demo.found;
  await until('the demo host\'s Morva.ini', () => fs.existsSync(path.join(dir, 'Morva.ini')) &&
                                              fs.readFileSync(path.join(dir, 'Morva.ini'), 'utf8').includes('PORT='));
  const ports = [await startGateway('state1'), await startGateway('state2')];
  const browser = await launch(['--ignore-certificate-errors']);
  await nginxTls(browser, ports[0]);
  console.log('ok - TLS through nginx, reload resumes');
  await haproxySticky(browser, ports);
  console.log('ok - two gateways behind HAProxy, sticky cookie');
});
