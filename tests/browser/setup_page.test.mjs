// The filled setup page, as render_setup_page prints it, in headless Chromium
// with real key and mouse events and a stand-in for the host's qvSaveServer.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

const renderer = process.env.RENDER_SETUP_PAGE;
const outputDir = process.env.BROWSER_TEST_OUTPUT;
if (!renderer || !outputDir) {
  throw new Error('run through ctest: RENDER_SETUP_PAGE and BROWSER_TEST_OUTPUT are not set');
}

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (error) {
  throw new Error(`playwright-core is missing; run scripts/setup.sh (npm ci): ${error.message}`);
}

const invalidAddress = '地址格式不正确 / Invalid address';
const windowClientArea = { width: 1344, height: 821 };

let browser;
let pagesDir;
let pageCount = 0;

before(async () => {
  pagesDir = mkdtempSync(join(tmpdir(), 'corvane-setup-page-'));
  // Playwright gives the browser a fresh profile folder and removes it on close.
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    chromiumSandbox: false,
    timeout: 60_000,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
});

after(async () => {
  await browser?.close();
  if (pagesDir) rmSync(pagesDir, { recursive: true, force: true });
});

// Opens the page filled with address; qvSaveServer records each text and
// answers with `answer` (true, false, or 'reject' for a rejected promise).
async function openSetupPage({ address = '', answer = false, viewport = windowClientArea } = {}) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  page.setDefaultTimeout(15_000);
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.addInitScript((answer) => {
    window.__savedTexts = [];
    window.__answers = [];
    window.qvSaveServer = (text) => {
      window.__savedTexts.push(text);
      const reply = answer === 'reject' ? Promise.reject('call failed') : Promise.resolve(answer);
      window.__answers.push(reply);
      return reply;
    };
  }, answer);
  const file = join(pagesDir, `page-${++pageCount}.html`);
  writeFileSync(file, execFileSync(renderer, [address]));
  const url = pathToFileURL(file).href;
  await page.goto(url);
  // The browser moves the focus to an autofocus field at its next rendering
  // step, not at load; two frames later the page is as the user first sees it.
  await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return { page, context, requests, url };
}

async function closeSetupPage({ context, requests, url }) {
  await context.close();
  assert.deepEqual(requests, [url], 'the page loads nothing but itself');
}

// Waits until every answer so far has reached the page's own handlers.
async function settle(page) {
  await page.evaluate(async () => {
    await Promise.allSettled(window.__answers);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const savedTexts = (page) => page.evaluate(() => window.__savedTexts);
const errorLine = (page) => page.locator('#e').textContent();

test('opens with the keyboard focus in the empty field, showing its placeholder', async () => {
  const opened = await openSetupPage();
  const { page } = opened;
  assert.equal(await page.evaluate(() => document.activeElement.id), 'u');
  const field = page.locator('#u');
  assert.equal(await field.inputValue(), '');
  assert.equal(await field.getAttribute('placeholder'), 'https://');
  assert.equal(await field.evaluate((input) => input.matches(':placeholder-shown')), true);
  await page.keyboard.type('typed');
  assert.equal(await field.inputValue(), 'typed');
  await closeSetupPage(opened);
});

test('reads Corvane in title and heading, with the bilingual texts', async () => {
  const opened = await openSetupPage();
  const { page } = opened;
  assert.equal(await page.title(), 'Corvane');
  assert.equal(await page.locator('h1').textContent(), 'Corvane');
  assert.equal(
    await page.locator('p').innerText(),
    '填写服务器地址（例如 https://corvane.example 或 http://服务器IP:8000）\nEnter your server address');
  assert.equal(await page.locator('#b').textContent(), '连接 / Connect');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'zh-CN');
  await closeSetupPage(opened);
});

test('keeps the empty error line 22px high', async () => {
  const opened = await openSetupPage();
  const { page } = opened;
  assert.equal(await errorLine(page), '');
  assert.equal((await page.locator('#e').boundingBox()).height, 22);
  await closeSetupPage(opened);
});

test('centres the 420px box both ways', async () => {
  for (const viewport of [windowClientArea, { width: 944, height: 601 }, { width: 1921, height: 1081 }]) {
    const opened = await openSetupPage({ viewport });
    const box = await opened.page.locator('.box').boundingBox();
    const where = `in ${viewport.width}x${viewport.height}`;
    assert.equal(box.width, 420, where);
    assert.ok(Math.abs(box.x + box.width / 2 - viewport.width / 2) <= 0.5, `${where}: x ${box.x}`);
    assert.ok(Math.abs(box.y + box.height / 2 - viewport.height / 2) <= 0.5, `${where}: y ${box.y}`);
    await closeSetupPage(opened);
  }
});

test('Enter submits on its release the text exactly as typed', async () => {
  const opened = await openSetupPage({ answer: true });
  const { page } = opened;
  await page.keyboard.type('  alpha  ');
  await page.keyboard.down('Enter');
  await settle(page);
  assert.deepEqual(await savedTexts(page), [], 'nothing on key press');
  await page.keyboard.up('Enter');
  await settle(page);
  assert.deepEqual(await savedTexts(page), ['  alpha  ']);
  await closeSetupPage(opened);
});

test('the release of an Enter pressed before the field had the focus submits nothing', async () => {
  const opened = await openSetupPage({ address: 'https://app.example', answer: true });
  const { page } = opened;
  await page.mouse.click(5, 5);
  await page.keyboard.down('Enter');
  await page.focus('#u');
  // The key held down: its repeats reach the field, and then its release.
  await page.keyboard.down('Enter');
  await page.keyboard.up('Enter');
  await settle(page);
  assert.deepEqual(await savedTexts(page), [], 'a release whose press went elsewhere');
  // A press the field sees and its release still submit.
  await page.keyboard.press('Enter');
  await settle(page);
  assert.deepEqual(await savedTexts(page), ['https://app.example']);
  await closeSetupPage(opened);
});

test('Enter submits nothing while the field lacks the focus', async () => {
  const opened = await openSetupPage();
  const { page } = opened;
  await page.mouse.click(5, 5);
  assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.deepEqual(await savedTexts(page), []);
  await closeSetupPage(opened);
});

test('a click submits the text exactly as typed', async () => {
  const opened = await openSetupPage({ answer: true });
  const { page } = opened;
  await page.keyboard.type(' beta\t x ');
  await page.locator('#b').click();
  await settle(page);
  assert.deepEqual(await savedTexts(page), [' beta\t x ']);
  await closeSetupPage(opened);
});

test('a false answer shows the invalid-address line once, however often it comes', async () => {
  const opened = await openSetupPage({ address: 'nonsense' });
  const { page } = opened;
  await page.keyboard.press('Enter');
  await settle(page);
  assert.equal(await errorLine(page), invalidAddress);
  await page.locator('#b').click();
  await page.locator('#u').click();
  await page.keyboard.press('Enter');
  await settle(page);
  assert.deepEqual(await savedTexts(page), ['nonsense', 'nonsense', 'nonsense']);
  assert.equal(await errorLine(page), invalidAddress);
  assert.equal(await page.locator('#u').inputValue(), 'nonsense');
  await closeSetupPage(opened);
});

for (const answer of [true, 'reject']) {
  test(`${answer === true ? 'a true answer' : 'a rejected promise'} changes nothing on the page`, async () => {
    const opened = await openSetupPage({ address: 'https://corvane.example', answer });
    const { page } = opened;
    const snapshot = () =>
      page.evaluate(() => [document.documentElement.outerHTML, document.getElementById('u').value,
        document.activeElement.id, location.href]);
    const before = await snapshot();
    await page.keyboard.press('Enter');
    await page.locator('#b').click();
    await page.locator('#u').focus();
    await settle(page);
    assert.deepEqual(await savedTexts(page), ['https://corvane.example', 'https://corvane.example']);
    assert.deepEqual(await snapshot(), before);
    assert.equal(await errorLine(page), '');
    await closeSetupPage(opened);
  });
}

test('shows the address without its double quotes and otherwise as given', async () => {
  const cases = [
    { address: '"https://corvane.example"', shown: 'https://corvane.example' },
    { address: 'a"b""c"', shown: 'abc' },
    { address: '"><b>x</b>', shown: '><b>x</b>' },
    { address: "a&amp;b&#60;c<d>'e'", shown: "a&b<c<d>'e'" },
    { address: '{{ERR}}{{NAME}}{{URL}}', shown: '{{ERR}}{{NAME}}{{URL}}' },
  ];
  for (const { address, shown } of cases) {
    const opened = await openSetupPage({ address, answer: true });
    const { page } = opened;
    assert.equal(await page.locator('#u').inputValue(), shown, address);
    assert.equal(await page.title(), 'Corvane', address);
    assert.equal(await page.locator('h1').textContent(), 'Corvane', address);
    assert.equal(await errorLine(page), '', address);
    assert.equal(await page.locator('input').count(), 1, address);
    await page.locator('#b').click();
    await settle(page);
    assert.deepEqual(await savedTexts(page), [shown], address);
    await closeSetupPage(opened);
  }
});

test('saves a screenshot of the filled page', async () => {
  const opened = await openSetupPage({ address: 'https://corvane.example' });
  mkdirSync(outputDir, { recursive: true });
  await opened.page.screenshot({ path: join(outputDir, 'setup-page.png') });
  await closeSetupPage(opened);
});
