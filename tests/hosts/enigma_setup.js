'use strict';
// Writes a headless configuration for an ENiGMA½ installation and creates
// its one caller, for tests/hosts/enigma.sh.
//
//   node enigma_setup.js SPEC.json
//
// SPEC.json: { "enigmaDir", "telnetPort", "users": [ { "name", "realName",
// "password" } ], "doors": [ { "key", "menu", "name", "dropFileType", "io",
// "cmd", "args", "cwd", "env", "encoding" } ] }
//
// What it writes, in the installation's config/ folder:
// - config.hjson: telnet on 127.0.0.1 only, everything else off;
// - menus/: the stock menu templates (as `oputil.js config new` copies
//   them), with the telnet connection going straight to the login form and
//   the login going straight to a small menu "veltorMenu" of our own, whose
//   commands (the keys of the door entries, G to log off) start the doors;
// - art/general/VELTORM.ASC: that menu's screen.
// Then it creates the users through the user module (oputil has no action
// for that).

const fs = require('fs');
const paths = require('path');
const { createRequire } = require('module');

const spec = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const dir = paths.resolve(spec.enigmaDir);
const enigmaRequire = createRequire(paths.join(dir, 'main.js'));
const hjson = enigmaRequire('hjson');

const configDir = paths.join(dir, 'config');
const menuDir = paths.join(configDir, 'menus');
fs.mkdirSync(menuDir, { recursive: true });

const prefix = 'veltortest';
const templates = [
    'message_base',
    'private_mail',
    'login',
    'new_user',
    'doors',
    'file_base',
    'activitypub',
];
const includes = [];
for (const t of templates) {
    const from = paths.join(dir, 'misc/menu_templates', `${t}.in.hjson`);
    const to = `${prefix}-${t}.hjson`;
    let text = fs.readFileSync(from, 'utf8');
    if (t === 'login') {
        const menus = hjson.parse(text);
        // No login matrix and no welcome screens: the caller goes from the
        // connection to the login form, and from the login to our menu.
        menus.menus.telnetConnected.next = 'login';
        menus.menus.telnetConnected.config = { nextTimeout: 100 };
        menus.menus.login.next = 'veltorMenu';
        text = JSON.stringify(menus, null, 4);
    }
    fs.writeFileSync(paths.join(menuDir, to), text);
    includes.push(to);
}

const veltorMenus = { menus: {} };
const submit = [
    { value: { command: 'G' }, action: '@systemMethod:logoff' },
];
for (const door of spec.doors) {
    submit.push({ value: { command: door.key }, action: `@menu:${door.menu}` });
    const config = {
        name: door.name,
        dropFileType: door.dropFileType,
        cmd: door.cmd,
        args: door.args,
        cwd: door.cwd,
        io: door.io,
    };
    if (door.env) {
        config.env = door.env;
    }
    if (door.encoding) {
        config.encoding = door.encoding;
    }
    veltorMenus.menus[door.menu] = {
        desc: door.name,
        module: 'abracadabra',
        config,
    };
}
veltorMenus.menus.veltorMenu = {
    desc: 'Veltor test menu',
    art: 'VELTORM',
    prompt: 'menuCommand',
    submit,
};
fs.writeFileSync(
    paths.join(menuDir, `${prefix}-veltor.hjson`),
    JSON.stringify(veltorMenus, null, 4)
);
includes.push(`${prefix}-veltor.hjson`);

const main = fs
    .readFileSync(paths.join(dir, 'misc/menu_templates/main.in.hjson'), 'utf8')
    .replace(/%INCLUDE_FILES%/g, includes.join('\n\t\t'));
const menuFile = paths.join(menuDir, `${prefix}-main.hjson`);
fs.writeFileSync(menuFile, main);

const menuText = [
    'VELTOR TEST MENU',
    ...spec.doors.map(d => `  ${d.key}  ${d.name}`),
    '  G  log off',
    '',
].join('\r\n');
fs.writeFileSync(paths.join(dir, 'art/general/VELTORM.ASC'), menuText);

const config = {
    general: {
        boardName: 'Veltor Test BBS',
        menuFile,
        // The achievement pop-ups hold the caller with a pause after a door.
        achievementFile: 'veltortest-achievements.hjson',
    },
    logging: { rotatingFile: { level: 'debug' } },
    theme: { default: 'luciano_blocktronics', preLogin: 'luciano_blocktronics' },
    loginServers: {
        telnet: { port: spec.telnetPort, address: '127.0.0.1', enabled: true },
        ssh: { enabled: false },
        webSocket: { ws: { enabled: false }, wss: { enabled: false } },
    },
    contentServers: {
        web: { http: { enabled: false }, https: { enabled: false } },
        gopher: { enabled: false },
        nntp: { nntp: { enabled: false }, nntps: { enabled: false } },
    },
    chatServers: { mrc: { enabled: false } },
    messageConferences: {
        local: {
            name: 'Local',
            desc: 'Local Areas',
            sort: 1,
            default: true,
            areas: {
                general: { name: 'General', desc: 'General', sort: 1, default: true },
            },
        },
    },
};
fs.writeFileSync(
    paths.join(configDir, 'veltortest-achievements.hjson'),
    JSON.stringify({ enabled: false, achievements: {} })
);
const configPath = paths.join(configDir, 'config.hjson');
fs.writeFileSync(configPath, JSON.stringify(config, null, 4));

// Creating the user needs the configuration and the databases, as oputil
// sets them up.
process.chdir(dir);
const Config = enigmaRequire('./core/config.js');
Config.Config.create(configPath, { keepWsc: true, hotReload: false }, err => {
    if (err) {
        console.error('config:', err.message);
        process.exit(1);
    }
    fs.mkdirSync(Config.get().paths.logs, { recursive: true });
    fs.mkdirSync(Config.get().paths.db, { recursive: true });
    enigmaRequire('./core/logger.js').init();
    enigmaRequire('./core/database.js').initializeDatabases(err => {
        if (err) {
            console.error('databases:', err.message);
            process.exit(1);
        }
        const User = enigmaRequire('./core/user.js');
        const UserProps = enigmaRequire('./core/user_property.js');
        const createNext = i => {
            if (i >= spec.users.length) {
                process.exit(0);
            }
            const u = spec.users[i];
            const user = new User();
            user.username = u.name;
            user.properties = {
                [UserProps.RealName]: u.realName,
                [UserProps.Location]: 'Loopback',
                [UserProps.Birthdate]: new Date('1990-01-01').toISOString(),
                [UserProps.AccountCreated]: new Date().toISOString(),
                [UserProps.ThemeId]: 'luciano_blocktronics',
                [UserProps.MessageConfTag]: 'local',
                [UserProps.MessageAreaTag]: 'general',
                [UserProps.TermHeight]: 25,
                [UserProps.TermWidth]: 80,
            };
            user.create({ password: u.password }, err => {
                if (err) {
                    console.error('user:', err.message);
                    process.exit(1);
                }
                console.log(`user ${u.name} created (id ${user.userId})`);
                createNext(i + 1);
            });
        };
        createNext(0);
    });
});
